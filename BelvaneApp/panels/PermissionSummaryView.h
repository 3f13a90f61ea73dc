#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace belvane {

class EditorViewModel;

// The foot of the welcome screen: a warning with a way to the sound settings
// while the microphone is denied, and always the note on how system audio is
// recorded. Reads only the microphone's permission state.
class PermissionSummaryView final : public QWidget {
    Q_OBJECT
public:
    explicit PermissionSummaryView(EditorViewModel* model, QWidget* parent = nullptr);

    static QString warningText();
    static QString systemAudioNote();

private:
    void refresh();

    EditorViewModel* m_model;
    QWidget* m_warningRow = nullptr;
    QPushButton* m_openSettings = nullptr;
};

} // namespace belvane
