#pragma once

#include <QFileDialog>

namespace belvane {

// Asks for the export's file: Qt's own save dialog with a message line,
// which insists on one extension: a name typed with another one (or none) gets it appended before the dialog
// accepts, so the overwrite question is asked for the name really written.
// "X.M4R" is kept; "Song.mp3" becomes "Song.mp3.m4r". The name of an existing
// folder opens that folder instead.
class ExportDestinationDialog : public QFileDialog {
    Q_OBJECT
public:
    ExportDestinationDialog(const QString& extension, const QString& message, QWidget* parent = nullptr);

    QString extension() const { return m_extension; }
    QString message() const;

    // The path with the extension appended unless it already ends in it,
    // compared without regard to case.
    static QString withRequiredExtension(const QString& path, const QString& extension);

public slots:
    void accept() override;

private:
    // A typed name of an existing folder opens that folder; true when it did.
    bool openTypedFolder();

    QString m_extension;
};

} // namespace belvane
