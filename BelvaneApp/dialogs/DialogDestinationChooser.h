#pragma once

#include "BelvaneApp/viewmodel/ExportDestinationChooser.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace belvane {

// What the save dialog says for a file type.
struct ExportDestinationTexts {
    QString title;
    QString message;
    QString prompt;
    QString extension;
    QString nameFilter;
};
ExportDestinationTexts exportDestinationTexts(ExportFileType fileType);

// Asks where an export goes, in a new save dialog per call: window-modal on
// `window` (open()) when there is one, else application-modal, never with a
// nested event loop. Answers the chosen path, or nothing when the user cancels, and
// resumes the caller exactly once, also when the window (and with it the
// dialog) is destroyed first. `directory` is where the dialog opens;
// `opened` sees each dialog once it is shown (tests answer it there).
QCoro::Task<std::optional<QUrl>> chooseDestination(ExportFileType fileType, QString suggestedName, QWidget* window,
                                                   QString directory = {},
                                                   std::function<void(QFileDialog*)> opened = {});

// Asks where an export goes by showing the export destination dialog above
// on the active window; the view model knows it as its destination chooser.
class DialogDestinationChooser final : public ExportDestinationChooser {
public:
    // `window` gives the window the dialog belongs to (the active window when
    // not given).
    explicit DialogDestinationChooser(std::function<QWidget*()> window = {}, QString directory = {});

    QCoro::Task<std::optional<QUrl>> chooseExportDestination(QString suggestedName, ExportFileType fileType) override;
    void setDialogObserver(std::function<void(QFileDialog*)> opened) { m_opened = std::move(opened); }

private:
    std::function<QWidget*()> m_window;
    QString m_directory;
    std::function<void(QFileDialog*)> m_opened;
};

} // namespace belvane
