#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMainWindow;
class QMenu;
class QUndoStack;
class QWidget;

namespace belvane {

class EditorViewModel;

// The menu bar: "Datei" (open, quit), "Bearbeiten" (undo and redo of the
// window's stack), "Aufnahme", "Wiedergabe" and "Export", each item calling one
// view-model operation. The actions are made once and re-read the view model
// on every change it announces, so a shortcut is live exactly when its item is
// enabled. Without a view model (start-up failed) only "Datei" with "Beenden"
// exists. Space plays and pauses unless the focused control uses Space itself
// (a button or check box presses, a text field types it).
class BelvaneCommands final : public QObject {
    Q_OBJECT
public:
    // `openFile` shows the window's open dialog; `quit` is the program's one quit route.
    BelvaneCommands(QMainWindow* window, EditorViewModel* model, QUndoStack* undoStack, std::function<void()> openFile,
                    std::function<void()> quit);

    // Looks an action up by its German text, for tests and the toolbar's help texts.
    QAction* action(const QString& text) const;

    void refresh();

    // True when Space on `widget` belongs to the control: buttons, check
    // boxes, combo boxes, text fields and sliders other than the waveform's.
    static bool usesSpace(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFileMenu(QMainWindow* window, bool withOpen);
    void buildEditMenu(QMainWindow* window, QUndoStack* undoStack);
    void buildRecordingMenu(QMainWindow* window);
    void buildPlaybackMenu(QMainWindow* window);
    void buildExportMenu(QMainWindow* window);
    void connectModel();
    QAction* addAction(QMenu* menu, const QString& text, const QKeySequence& key, std::function<void()> action);
    bool recordingAllowed() const;
    bool selectedDeviceIsListed() const;

    QPointer<EditorViewModel> m_model;
    std::function<void()> m_openFile;
    std::function<void()> m_quit;
    QAction* m_open = nullptr;
    QAction* m_quitAction = nullptr;
    QAction* m_recordSystemAudio = nullptr;
    QAction* m_recordInput = nullptr;
    QAction* m_stopSeparator = nullptr;
    QAction* m_stopRecording = nullptr;
    QAction* m_play = nullptr;
    QAction* m_loop = nullptr;
    QAction* m_toStart = nullptr;
    QAction* m_toEnd = nullptr;
    QAction* m_export = nullptr;
    QAction* m_cancelSeparator = nullptr;
    QAction* m_cancelExport = nullptr;
};

} // namespace belvane
