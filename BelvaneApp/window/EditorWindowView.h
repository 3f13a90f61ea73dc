#pragma once

#include "BelvaneApp/dialogs/PendingRecordingAuthorization.h"
#include "BelvaneApp/presentation/Metrics.h"

#include <QMainWindow>
#include <QPointer>

#include <optional>

class QStackedWidget;
class QToolButton;
class QUndoStack;
class QVBoxLayout;
class QAction;
class QMenu;

namespace belvane {

class EditorViewModel;
class ExportBarView;
class PresentationCoordinator;
class RecordingAuthorizationFlow;
class TimelineControlsView;
class WaveformEditorView;

// The program's one window: the welcome screen while no document is open and
// no recording runs, else the editor in its regular layout (editor column and
// a 320-pixel inspector, from 1000 pixels of width) or its compact one (one
// column), with the compact sizes below 620 pixels of height. One set of
// panels moves between the two layouts, so a panel keeps its state when the
// window is resized across a threshold. The toolbar holds the open-file
// button and the recording controls; a recording is asked for through the
// one-time consent dialog. The window owns the undo stack it hands to the view
// model.
class EditorWindowView : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindowView(EditorViewModel* model, QWidget* parent = nullptr);
    ~EditorWindowView() override;

    EditorViewModel* model() const { return m_model; }
    QUndoStack* undoStack() const { return m_undoStack; }
    // The open dialog, drops, alerts, the unsaved-changes question and the recovery prompt.
    PresentationCoordinator* presentations() const { return m_presentations; }

    // The open dialog, for the toolbar, the welcome card and the menu.
    void requestOpenFile();

    bool showsWelcome() const;
    bool usesRegularLayout() const { return m_regular; }
    bool usesCompactHeight() const { return m_compactHeight; }

    // A recording of the kind (system audio or the input device), asking for
    // the consent first when this run has none; nothing while recording is
    // not allowed.
    void requestRecording(PendingRecordingAuthorization kind);
    // The toolbar's red button: stops a recording, cancels any other active state.
    void stopOrCancelRecording();

    // The kind that waits for the consent dialog, while it shows.
    std::optional<PendingRecordingAuthorization> pendingRecordingAuthorization() const;
    RecordingAuthorizationFlow* authorizationFlow() const { return m_authorization; }

    static constexpr QSize defaultSize = metrics::defaultWindowSize;
    static constexpr int regularWidthThreshold = metrics::regularWidthThreshold;
    static constexpr int compactHeightThreshold = metrics::compactHeightThreshold;

signals:
    void layoutChanged(bool regular, bool compactHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildPages();
    void buildRegularBody();
    void buildCompactBody();
    void connectModel();
    void refreshContent();
    void scrollPanelsToTop();
    void refreshToolbar();
    void rebuildInputDeviceMenu();
    void chooseLayout(QSize offered);
    void placePanels();
    void buildLayoutPanels();
    void focusWaveformAfterImport();

    QPointer<EditorViewModel> m_model;
    QUndoStack* m_undoStack = nullptr;
    PresentationCoordinator* m_presentations = nullptr;
    RecordingAuthorizationFlow* m_authorization = nullptr;

    QStackedWidget* m_pages = nullptr;
    QWidget* m_welcome = nullptr;
    QWidget* m_editorPage = nullptr;
    QStackedWidget* m_bodies = nullptr;
    QWidget* m_regularBody = nullptr;
    QWidget* m_compactBody = nullptr;

    // The panels, one of each, moved between the layouts' slots.
    QWidget* m_header = nullptr;
    WaveformEditorView* m_waveform = nullptr;
    // The timeline and the export bar take the layout's arrangement when built,
    // so they are built anew when the layout changes.
    TimelineControlsView* m_timeline = nullptr;
    QWidget* m_transport = nullptr;
    ExportBarView* m_exportBar = nullptr;
    std::optional<bool> m_panelsBuiltForRegular;

    struct Slots {
        QVBoxLayout* waveform = nullptr;
        QVBoxLayout* timeline = nullptr;
        QVBoxLayout* transport = nullptr;
        QVBoxLayout* exportBar = nullptr;
    };
    Slots m_regularSlots;
    Slots m_compactSlots;

    QToolButton* m_openFile = nullptr;
    QToolButton* m_systemAudio = nullptr;
    QToolButton* m_inputDevice = nullptr;
    QToolButton* m_stop = nullptr;
    // The toolbar shows and hides its widgets through the actions addWidget
    // returns; a widget's own visibility would be overridden by its layout.
    QAction* m_systemAudioItem = nullptr;
    QAction* m_inputDeviceItem = nullptr;
    QAction* m_stopItem = nullptr;
    QMenu* m_deviceMenu = nullptr;

    bool m_regular = true;
    bool m_compactHeight = false;
    bool m_layoutChosen = false;
    // A file from the open dialog is being opened; the waveform editor takes the keyboard once it is.
    bool m_focusesWaveformAfterImport = false;
};

} // namespace belvane
