#pragma once

#include "BelvaneApp/viewmodel/EditorAlert.h"
#include "BelvaneApp/viewmodel/EditorEnvironment.h"
#include "BelvaneApp/viewmodel/ExportDestinationChooser.h"
#include "BelvaneApp/viewmodel/PendingProjectAction.h"
#include "BelvaneApp/viewmodel/Scheduler.h"
#include "BelvaneApp/viewmodel/TaskCurrency.h"
#include "BelvaneCore/services/AudioCaptureSession.h"
#include "BelvaneCore/services/AudioCaptureSessionCreating.h"
#include "BelvaneCore/services/AudioDeviceProviding.h"
#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/services/AudioExporting.h"
#include "BelvaneCore/services/AudioImporting.h"
#include "BelvaneCore/domain/AudioInputDevice.h"
#include "BelvaneCore/services/AudioPreviewing.h"
#include "BelvaneCore/domain/DirtyState.h"
#include "BelvaneCore/domain/ExportConfiguration.h"
#include "BelvaneCore/domain/ExportVerification.h"
#include "BelvaneCore/domain/PermissionKind.h"
#include "BelvaneCore/services/PermissionProviding.h"
#include "BelvaneCore/domain/PermissionState.h"
#include "BelvaneCore/domain/ProjectOperation.h"
#include "BelvaneCore/domain/ProjectOperationAvailability.h"
#include "BelvaneCore/services/ProjectRecovering.h"
#include "BelvaneCore/domain/ProjectRevisionToken.h"
#include "BelvaneCore/domain/ProjectSnapshot.h"
#include "BelvaneCore/domain/RecoveredTake.h"
#include "BelvaneCore/domain/RecordingEvent.h"
#include "BelvaneCore/domain/RecordingState.h"
#include "BelvaneCore/domain/RecordingStateMachine.h"
#include "BelvaneCore/concurrency/Spawn.h"
#include "BelvaneCore/domain/TimeSelection.h"
#include "BelvaneCore/domain/WaveformAnalysisUpdate.h"
#include "BelvaneCore/services/WaveformAnalyzing.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUndoStack>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <vector>

namespace belvane {

struct EditorViewModelTestAccess;

using PermissionStates = std::map<PermissionKind, PermissionState>;
using InputDeviceList = std::vector<AudioInputDevice>;
using WaveformSamples = std::vector<WaveformSample>;

// The one editing session of the editor window, confined to the main thread.
// The header reads in three parts for the views: the observable values with
// their change signals, the user operations, then the seams the window fills
// in; everything else is the view model's own. A change signal carries the new
// value and fires only when the value changed (stateMachine,
// pendingProjectAction and activeCapture announce every write;
// waveformRevision announces every growth). Every task it keeps a handle to
// starts through spawn() and, after each wait, asks its TaskCurrency whether
// it is still current before it writes anything. The features live in one
// file each: EditorViewModelAvailability, -Analysis, -Recovery, -Files,
// -Selection, -Playback, -Recording, -Devices, -Export, -PendingActions and
// -Lifecycle.
class EditorViewModel final : public QObject {
    Q_OBJECT

public:
    EditorViewModel(std::shared_ptr<AudioImporting> importer, std::shared_ptr<WaveformAnalyzing> waveformAnalyzer,
                    std::shared_ptr<AudioDeviceProviding> deviceProvider, std::shared_ptr<PermissionProviding> permissions,
                    std::shared_ptr<AudioCaptureSessionCreating> captureFactory, std::shared_ptr<AudioPreviewing> previewPlayer,
                    std::shared_ptr<AudioExporting> exporter, std::shared_ptr<ProjectRecovering> recovery, QUrl recordingsDirectory,
                    EditorEnvironment environment = {});
    ~EditorViewModel() override;

    // ---- Observable values; each has its change signal below. ----
    const std::optional<AudioDocument>& document() const { return m_document; }
    const WaveformEnvelope& envelope() const { return m_envelope; }
    const std::optional<TimeSelection>& selection() const { return m_selection; }
    SelectionBoundary activeBoundary() const { return m_activeBoundary; }
    double zoom() const { return m_zoom; }
    double playhead() const { return m_playhead; }
    bool loopEnabled() const { return m_loopEnabled; }
    bool isPlaying() const { return m_isPlaying; }
    bool isPlaybackPaused() const { return m_isPlaybackPaused; }
    bool isAnalyzing() const { return m_isAnalyzing; }
    bool isImporting() const { return m_isImporting; }
    std::optional<double> analysisDuration() const { return m_analysisDuration; }
    double analysisProgress() const { return m_analysisProgress; }
    bool isUsingCachedWaveform() const { return m_isUsingCachedWaveform; }
    const std::optional<QString>& analysisErrorMessage() const { return m_analysisErrorMessage; }
    const InputDeviceList& inputDevices() const { return m_inputDevices; }
    bool isLoadingInputDevices() const { return m_isLoadingInputDevices; }
    const std::optional<QString>& inputDeviceErrorMessage() const { return m_inputDeviceErrorMessage; }
    std::optional<std::uint32_t> selectedInputDeviceID() const { return m_selectedInputDeviceID; }
    const PermissionStates& permissionStates() const { return m_permissionStates; }
    const RecordingState& recordingState() const { return m_recordingState; }
    double recordingElapsed() const { return m_recordingElapsed; }
    float liveLevel() const { return m_liveLevel; }
    const WaveformSamples& liveSamples() const { return m_liveSamples; }
    std::uint64_t waveformRevision() const { return m_waveformRevision; }
    const ExportConfiguration& exportConfiguration() const { return m_exportConfiguration; }
    bool isExporting() const { return m_isExporting; }
    const std::optional<ExportVerification>& lastExport() const { return m_lastExport; }
    bool lastExportIsStale() const { return m_lastExportIsStale; }
    const std::optional<EditorAlert>& alert() const { return m_alert; }
    bool showsRecoveryPrompt() const { return m_showsRecoveryPrompt; }
    const std::optional<ProjectSnapshot>& pendingRecovery() const { return m_pendingRecovery; }
    // The recovery prompt offers one thing at a time: the snapshot of an
    // earlier run (pendingRecovery) first, then, once that is restored or
    // discarded, the newest recording a crash cut short (pendingRecoveredTake,
    // present only while it is the one offered). restorePendingRecovery()
    // ("Wiederherstellen") and discardPendingRecovery() ("Verwerfen") answer
    // whichever is offered. Title and message change with
    // pendingRecoveredTakeChanged.
    const std::optional<RecoveredTake>& pendingRecoveredTake() const { return m_pendingRecoveredTake; }
    // "Projekt wiederherstellen?", for a take "Aufnahme wiederherstellen?".
    QString recoveryPromptTitle() const;
    // The take's sentence with its start and length; absent while a snapshot
    // is offered, whose message the window forms from pendingRecovery.
    std::optional<QString> recoveryPromptMessage() const;
    static QString recoveryRestoreButtonText();
    static QString recoveryDiscardButtonText();
    bool isContentAuthorized() const { return m_isContentAuthorized; }
    const std::optional<PendingProjectAction>& pendingProjectAction() const { return m_pendingProjectAction; }
    bool showsPendingProjectDialog() const { return m_showsPendingProjectDialog; }
    bool showsPendingProjectExportPanel() const { return m_showsPendingProjectExportPanel; }
    const DirtyState& dirtyState() const { return m_dirtyState; }
    const RecordingStateMachine& stateMachine() const { return m_stateMachine; }
    const std::shared_ptr<AudioCaptureSession>& activeCapture() const { return m_activeCapture; }

    // Derived answers; those with a signal announce only when they flip.
    ProjectOperationAvailability availability(ProjectOperation operation) const;
    bool canEditSelection() const;
    bool canPreview() const;
    bool isRecordingInTransition() const;
    std::optional<ProjectRevisionToken> currentRevisionToken() const;
    bool isLastExportCurrent() const;
    bool hasActiveRecordingWork() const;
    QString suggestedExportName() const;
    bool continuesPendingActionAfterExport() const { return m_continuesPendingActionAfterExport; }
    bool hasUnsavedWork() const;
    bool needsQuitReview() const;
    bool needsCloseReview() const;
    QUndoStack* undoStack() const { return m_undoStack; }

signals:
    void documentChanged(const std::optional<belvane::AudioDocument>& document);
    void envelopeChanged(const belvane::WaveformEnvelope& envelope);
    void selectionChanged(const std::optional<belvane::TimeSelection>& selection);
    void activeBoundaryChanged(belvane::SelectionBoundary boundary);
    void zoomChanged(double zoom);
    void playheadChanged(double playhead);
    void loopEnabledChanged(bool enabled);
    void isPlayingChanged(bool playing);
    void isPlaybackPausedChanged(bool paused);
    void isAnalyzingChanged(bool analyzing);
    void isImportingChanged(bool importing);
    void analysisDurationChanged(std::optional<double> duration);
    void analysisProgressChanged(double progress);
    void isUsingCachedWaveformChanged(bool cached);
    void analysisErrorMessageChanged(const std::optional<QString>& message);
    void inputDevicesChanged(const belvane::InputDeviceList& devices);
    void isLoadingInputDevicesChanged(bool loading);
    void inputDeviceErrorMessageChanged(const std::optional<QString>& message);
    void selectedInputDeviceIDChanged(std::optional<std::uint32_t> id);
    void permissionStatesChanged(const belvane::PermissionStates& states);
    void recordingStateChanged(const belvane::RecordingState& state);
    void recordingElapsedChanged(double elapsed);
    void liveLevelChanged(float level);
    void liveSamplesChanged(const belvane::WaveformSamples& samples);
    void waveformRevisionChanged(std::uint64_t revision);
    void exportConfigurationChanged(const belvane::ExportConfiguration& configuration);
    void isExportingChanged(bool exporting);
    void lastExportChanged(const std::optional<belvane::ExportVerification>& verification);
    void lastExportIsStaleChanged(bool stale);
    void alertChanged(const std::optional<belvane::EditorAlert>& alert);
    void showsRecoveryPromptChanged(bool shows);
    void pendingRecoveryChanged(const std::optional<belvane::ProjectSnapshot>& snapshot);
    void pendingRecoveredTakeChanged(const std::optional<belvane::RecoveredTake>& take);
    void isContentAuthorizedChanged(bool authorized);
    void pendingProjectActionChanged(const std::optional<belvane::PendingProjectAction>& action);
    void showsPendingProjectDialogChanged(bool shows);
    void showsPendingProjectExportPanelChanged(bool shows);
    void dirtyStateChanged(const belvane::DirtyState& state);
    void stateMachineChanged(const belvane::RecordingStateMachine& machine);
    void activeCaptureChanged(const std::shared_ptr<belvane::AudioCaptureSession>& capture);
    void canEditSelectionChanged(bool can);
    void canPreviewChanged(bool can);
    void isRecordingInTransitionChanged(bool inTransition);
    void availabilityChanged(belvane::ProjectOperation operation, const belvane::ProjectOperationAvailability& availability);

public:
    // ---- User operations. ----
    // The values the window binds both ways.
    void setAlert(std::optional<EditorAlert> alert);
    void setShowsRecoveryPrompt(bool shows);
    void setShowsPendingProjectDialog(bool shows);
    void setShowsPendingProjectExportPanel(bool shows);
    // Zoom factor of the waveform editor; 1.0 at first.
    void setZoom(double zoom);
    void setActiveBoundary(SelectionBoundary boundary);
    // The recording consent of this run of the program; never stored.
    void setContentAuthorized(bool authorized);

    // Shows a failure as an alert with the error's German description; a
    // cancellation shows nothing.
    void presentError(std::exception_ptr error, const QString& title);
    // "Aktion gerade nicht möglich" with the blocker's message.
    static EditorAlert refusalAlert(ProjectOperationBlocker blocker);
    // The text an undo command carries: an absent name is the empty text.
    static QString undoActionText(const std::optional<QString>& name);

    // Analysis.
    void cancelAnalysis();
    void retryAnalysis();

    // The snapshot an earlier run left, offered through the recovery prompt.
    void restorePendingRecovery();
    void discardPendingRecovery();

    // Files. The one way in for a file from the open dialog or a drop: refused
    // while the project is busy and for anything but a local audio file,
    // parked behind the unsaved-changes dialog while there are changes.
    void openFile(QUrl url);
    static EditorAlert unsupportedFormatAlert();
    void abandonImport();
    void requestClearProject();

    // Selection. Edits are ignored while the project is busy; registersUndo
    // puts the reverse edit on the undo stack under the action name.
    void applySelection(TimeSelection selection, const QString& actionName, bool registersUndo);
    // Seconds, kept within 1 to 30.
    void setSelectionDuration(double duration);
    void nudgeSelection(int count, KeyboardStep step);
    // Seconds; false when there is no document or the selection rules refuse it.
    bool setSelection(double start, double end);
    void setExportConfiguration(ExportConfiguration configuration, const QString& actionName, bool registersUndo);

    // Preview.
    QCoro::Task<> togglePreview();
    QCoro::Task<> startPreview();
    QCoro::Task<> pausePreview();
    QCoro::Task<> resumePreview();
    // Never fails; the playhead goes back to the selection's start.
    QCoro::Task<> stopPreview();
    // Seconds; moves the player too while a preview plays or is paused.
    void seek(double time);
    void setLoopEnabled(bool enabled, bool registersUndo);

    // Recording and devices.
    void requestRecording(AudioSource source);
    void startRecording(AudioSource source);
    // Both return once the recording has settled; a cancel never interrupts a stop.
    QCoro::Task<> stopRecording();
    QCoro::Task<> cancelRecording();
    // While recording: stops, keeps the material and saves the snapshot at once.
    // The handle tells the caller when that has finished; empty when nothing started.
    std::shared_ptr<SpawnedTask> stopRecordingForSystemEvent(QString message);
    // The session ends: as above while recording; otherwise a stop under way
    // finishes and a snapshot still waiting for its delay is written at once.
    // Empty when nothing has to finish before the program ends.
    std::shared_ptr<SpawnedTask> finishForSessionEnd(QString message);
    void requestInputDeviceRecording();
    void refreshInputDevices();
    // Ignored for a device that is not listed.
    void selectInputDevice(std::uint32_t id);
    // Says why in an alert when the desktop has no settings to show.
    void openPermissionSettings(PermissionKind kind);

    // Export. One export runs at a time; its result becomes the last export
    // only while the project is still the one it was started on. True when
    // the export task was started.
    bool startExport(QUrl url, ExportFileType fileType);
    bool exportPendingProjectThenContinue(QUrl url, ExportFileType fileType);
    // Asks the save dialog for the destination, then starts the export; false
    // when the user cancelled or the export did not start.
    QCoro::Task<bool> chooseDestinationAndExport(ExportFileType fileType);
    // The same for the export that a waiting action continues after; a
    // cancelled save dialog drops the waiting action.
    QCoro::Task<bool> chooseDestinationForPendingAction(ExportFileType fileType);
    // The save dialog's answer alone, for an export someone else starts; empty
    // without a save dialog or when the user cancelled.
    QCoro::Task<std::optional<QUrl>> chooseExportDestination(ExportFileType fileType, QString suggestedName);
    // Escape and "Export abbrechen": the export ends without an alert.
    void cancelExport();
    // Polls every 0.02 s for at most 30 s; not cut short by a cancellation of
    // the waiting task.
    QCoro::Task<bool> awaitRunningExport();
    QCoro::Task<bool> exportForLifecycle(QUrl url, ExportFileType fileType);
    // Shows the last export selected in the desktop's file manager; says where
    // the file lies when nothing on the desktop could show it.
    void revealLastExportInFileManager();
    static EditorAlert unrevealedAlert(const QUrl& file);

    // The unsaved-changes dialog's choices.
    void discardChangesForPendingAction();
    void exportBeforePendingAction();
    void clearPendingProjectAction();

    // Quitting and closing the window. True when the project is closed and
    // the window may close.
    QCoro::Task<bool> closeProjectForLifecycle();
    // True when a document and a selection are ready for the export.
    QCoro::Task<bool> prepareLifecycleExport();
    // Before the program ends: the waiting action, an import, an analysis and
    // the preview end; the project and its recovery snapshot stay.
    QCoro::Task<> endWorkForQuit();
    // Called once, right after construction.
    void startBackgroundTasks();
    // Returns once that start-up work has finished (the device list's first
    // answer waited for at most 5 s); for a run that ends right after start-up.
    QCoro::Task<> joinBackgroundTasks();

    // ---- Seams the window fills in after construction. ----
    // The window's undo stack; edits apply without undo while none is attached.
    void setUndoStack(QUndoStack* stack);
    // The save dialog; without one, an export that must ask for its destination
    // does not start.
    void setExportDestinationChooser(std::shared_ptr<ExportDestinationChooser> chooser);

private:
    friend struct EditorViewModelTestAccess;
    using Currency = TaskCurrency<EditorViewModel>;
    template <typename T>
    using Signal = void (EditorViewModel::*)(const T&);

    // An equal write stores the value and stays silent. The signal takes the
    // value by copy or by reference.
    template <typename T, typename Changed>
    void assign(T& slot, std::type_identity_t<T> value, Changed signal);
    // Writes of the values that have no equality: always announced.
    template <typename T>
    void assignAlways(T& slot, std::type_identity_t<T> value, Signal<T> signal);
    // One of the view model's own coroutines as a spawned task's body, run
    // only if the view model still exists when the task starts.
    template <typename Result, typename... Params, typename... Args>
    static QCoro::Task<> runStep(QPointer<EditorViewModel> self, QCoro::Task<Result> (EditorViewModel::*step)(Params...),
                                 Args... args);

    void setEnvelope(WaveformEnvelope envelope);
    void setLiveSamples(WaveformSamples samples);
    void advanceWaveformRevision();
    // Every change of the counters goes through here, so the last export is
    // withdrawn whenever the current revision moves.
    template <typename F>
    void mutateDirty(F&& change);
    void applyDirtyState(DirtyState state);
    void refreshDerived();

    // EditorViewModelAvailability.cpp
    bool ensureOperationAvailable(ProjectOperation operation, bool allowingUnexportedChanges);
    static QString refusalTitle();
    static QString refusalMessage(ProjectOperationBlocker blocker);
    void presentRefusal(ProjectOperationBlocker blocker);
    bool isRecordingActive() const;

    // EditorViewModelAnalysis.cpp
    void startAnalysis();
    void startAnalysisOfCurrentDocument();
    void beginAnalysis(bool measuresDuration);
    static QCoro::Task<> runAnalysis(QPointer<EditorViewModel> self, std::shared_ptr<WaveformAnalyzing> analyzer,
                                     AudioDocument document, QUuid id, std::optional<Scheduler::Clock::time_point> startedAt,
                                     std::stop_token stop);
    bool applyAnalysisUpdate(const QUuid& id, const QUuid& documentID, const WaveformAnalysisUpdate& update,
                             std::optional<Scheduler::Clock::time_point> startedAt);
    void endAnalysisStream(const QUuid& id);
    void failAnalysis(const QUuid& id, std::exception_ptr error);

    // EditorViewModelRecovery.cpp. True when the store holds the current state;
    // `stop` is the stop token of the task the save runs in.
    void scheduleRecoverySave();
    QCoro::Task<bool> saveRecoveryNow(std::stop_token stop = {});
    QCoro::Task<bool> persistRecoverySnapshot(std::optional<ProjectRevisionToken> expected, std::stop_token stop = {});
    QCoro::Task<> loadPendingRecovery(std::stop_token stop = {});
    QCoro::Task<> restoreProject(ProjectSnapshot snapshot, std::stop_token stop = {});
    static QCoro::Task<> runDebouncedRecoverySave(QPointer<EditorViewModel> self, std::shared_ptr<Scheduler> scheduler,
                                                  std::optional<ProjectRevisionToken> token, std::stop_token stop);
    QByteArray makeBookmark(const QUrl& url) const;
    QSet<QString> keptTemporaryFiles() const;
    QUrl resolveSnapshotSource(const ProjectSnapshot& snapshot) const;
    void applySnapshot(const ProjectSnapshot& snapshot, AudioDocument imported);
    static QCoro::Task<> runDiscardRecovery(QPointer<EditorViewModel> self, std::shared_ptr<ProjectRecovering> recovery,
                                            std::optional<ProjectSnapshot> snapshot, std::stop_token stop);
    void failRestore(const QUuid& id, std::exception_ptr error, ProjectSnapshot snapshot);
    // True when the restore with this id is still current once the preview
    // has stopped; otherwise the import has ended.
    QCoro::Task<bool> stopPreviewBeforeRestore(QUuid id, std::optional<ProjectRevisionToken> token, std::stop_token stop);
    static QCoro::Task<> runSnapshotRestore(QPointer<EditorViewModel> self, ProjectSnapshot snapshot, std::stop_token stop);
    // EditorViewModelRecoveredTakes.cpp. The waiting take is offered once the
    // snapshot is decided; a take replaces unexported changes only after the
    // unsaved-changes dialog (replacesChanges).
    void offerRecoveredTake();
    // False when the take was refused or parked behind the dialog.
    bool admitRecoveredTake(const RecoveredTake& take, bool replacesChanges);
    QCoro::Task<> restoreRecoveredTake(RecoveredTake take, bool replacesChanges, std::stop_token stop);
    static QCoro::Task<> runTakeRestore(QPointer<EditorViewModel> self, RecoveredTake take, std::stop_token stop);
    static QCoro::Task<> runTakeDiscard(QPointer<EditorViewModel> self, std::shared_ptr<ProjectRecovering> recovery,
                                        RecoveredTake take);
    void forgetRecoveredTake(const QString& fileName);

    // EditorViewModelFiles.cpp. False when the file was refused or parked
    // behind the dialog (replacesChanges: the dialog's answer was to discard).
    bool admitFile(const QUrl& url, bool replacesChanges);
    // The import's identifier; the project counts as importing from here on.
    QUuid beginImport();
    // True when the file became the document; discardProject when the
    // project was emptied.
    QCoro::Task<bool> importFile(QUrl url, QUuid importID, std::stop_token stop = {});
    void finishImport(const QUuid& id);
    void resetProject(AudioDocument document, TimeSelection selection);
    void adoptRecording(AudioDocument document);
    QCoro::Task<bool> discardProject();
    void emptyProject();

    // EditorViewModelSelection.cpp
    bool isProjectBusy() const;
    bool editSelection(const TimeSelection& selection, const QString& actionName, bool registersUndo);
    bool editExportConfiguration(const ExportConfiguration& configuration, const QString& actionName, bool registersUndo);
    bool editLoop(bool enabled, bool registersUndo);

    // EditorViewModelPlayback.cpp. A preview operation whose generation is no
    // longer the newest was overtaken.
    bool isPreviewCurrent(std::uint64_t generation) const { return m_previewGeneration == generation; }
    // True when a newer preview operation owns the state; the player is then
    // stopped again unless a newer start owns it.
    QCoro::Task<bool> previewOvertaken(std::uint64_t generation);
    void endPreview(std::exception_ptr error);
    // The player runs: the preview shows as playing and the playhead follows it.
    void showPlaying(const TimeSelection& selection);
    void startPlaybackMonitor(TimeSelection selection);
    static QCoro::Task<> runRestartPreview(QPointer<EditorViewModel> self);
    static QCoro::Task<> runSeek(QPointer<EditorViewModel> self, std::shared_ptr<AudioPreviewing> player, double target,
                                 bool wasPlaying, TimeSelection selection, std::uint64_t generation,
                                 std::stop_token stop);
    static QCoro::Task<> runPlaybackMonitor(QPointer<EditorViewModel> self, std::shared_ptr<AudioPreviewing> player,
                                            std::shared_ptr<Scheduler> scheduler, TimeSelection selection,
                                            std::stop_token stop);

    // EditorViewModelRecording.cpp. applyRecordingEvent is the only writer of
    // stateMachine and recordingState.
    void applyRecordingEvent(const RecordingEvent& event);
    void resetLiveValues();
    // True when the last stop's recording is the open document.
    bool isRecordingAdopted() const;
    static QCoro::Task<> prepareRecording(QPointer<EditorViewModel> self, AudioSource source, QUuid token,
                                          std::stop_token stop);
    static QCoro::Task<> startCapture(QPointer<EditorViewModel> self, AudioSource source, QUuid token,
                                      std::stop_token stop);
    static QCoro::Task<> abandonStart(QPointer<EditorViewModel> self, QUuid token, std::exception_ptr failure);
    static QCoro::Task<> finishRecording(QPointer<EditorViewModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                         QUuid recordingToken, QUuid stopToken, std::stop_token stop);
    static QCoro::Task<> endFailedStop(QPointer<EditorViewModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                       QUuid recordingToken, QUuid stopToken, std::exception_ptr failure);
    // Ends a recording whose start or stop failed: a cancellation quietly,
    // anything else as a failure with its alert.
    void endRecordingAfter(std::exception_ptr failure, const QString& suggestion, const QString& title);
    // A stopped recording becomes the project, as a finished one does.
    void adoptStoppedRecording(const AudioDocument& document);
    bool isStopCurrent(const QUuid& recordingToken, const QUuid& stopToken) const;
    QCoro::Task<> handleInputDeviceDisconnected();
    void startRecordingProgressTask(std::shared_ptr<AudioCaptureSession> capture, QUuid token);
    static QCoro::Task<> monitorRecording(QPointer<EditorViewModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                          QUuid token, std::stop_token stop);
    // The outcome of a recording whose input device went away: failed as
    // disconnected, with the alert when its material became the document.
    void reportInputDisconnected();
    // After a recording's stream ended by itself and its stop is done: once a
    // device list that came after the end shows the device gone, reports the
    // disconnect; one that holds it alive closes the question.
    void checkEndedRecordingDevice();
    void showProgress(const CaptureProgress& progress);
    // False when the monitor must end.
    static QCoro::Task<bool> recheckMicrophone(QPointer<EditorViewModel> self, QUuid token, double elapsed,
                                               std::stop_token stop);
    static QCoro::Task<> runSystemEventStop(QPointer<EditorViewModel> self, QString message, std::stop_token stop);
    static QCoro::Task<> runSessionEndSave(QPointer<EditorViewModel> self, std::shared_ptr<SpawnedTask> runningStop,
                                           std::stop_token stop);
    bool isRecoverySaveWaiting() const;

    // EditorViewModelDevices.cpp
    void applyInputDevices(InputDeviceList devices);
    static QCoro::Task<> runOpenSettings(QPointer<EditorViewModel> self, std::shared_ptr<PermissionProviding> permissions,
                                         PermissionKind kind);
    QCoro::Task<> refreshPermissionStates();
    static QCoro::Task<> observeInputDevices(QPointer<EditorViewModel> self, std::shared_ptr<AudioDeviceProviding> provider,
                                             QUuid id, std::stop_token stop);

    // EditorViewModelExport.cpp. The waits poll every 0.02 s for at most 30 s
    // and are not cut short by a cancellation of the waiting task.
    QCoro::Task<bool> waitForExportToFinish();
    QCoro::Task<bool> cancelExportAndWait();
    void finishExport(const QUuid& id);
    void endPendingContinuation(bool continues);
    static QCoro::Task<> runExport(QPointer<EditorViewModel> self, AudioDocument document, QUrl destination,
                                   TimeSelection selection, ExportConfiguration configuration, QUuid id,
                                   ProjectRevisionToken token, bool continues, std::stop_token stop);
    static QCoro::Task<> completeExport(QPointer<EditorViewModel> self, ExportVerification verification,
                                        ExportConfiguration configuration, QUuid id, ProjectRevisionToken token,
                                        bool continues, std::stop_token stop);

    // EditorViewModelPendingActions.cpp
    QCoro::Task<> performPendingProjectAction(bool discardingCurrent, std::stop_token stop = {});

    // EditorViewModelLifecycle.cpp
    QCoro::Task<bool> waitForRecordingToSettle();

    std::optional<AudioDocument> m_document;
    WaveformEnvelope m_envelope = WaveformEnvelope::empty();
    std::optional<TimeSelection> m_selection;
    SelectionBoundary m_activeBoundary = SelectionBoundary::start;
    double m_zoom = 1.0;
    double m_playhead = 0.0;
    bool m_loopEnabled = false;
    bool m_isPlaying = false;
    bool m_isPlaybackPaused = false;
    bool m_isAnalyzing = false;
    bool m_isImporting = false;
    std::optional<double> m_analysisDuration;
    double m_analysisProgress = 0.0;
    bool m_isUsingCachedWaveform = false;
    std::optional<QString> m_analysisErrorMessage;
    InputDeviceList m_inputDevices;
    bool m_isLoadingInputDevices = false;
    std::optional<QString> m_inputDeviceErrorMessage;
    std::optional<std::uint32_t> m_selectedInputDeviceID;
    PermissionStates m_permissionStates;
    RecordingState m_recordingState = RecordingState::Idle{};
    double m_recordingElapsed = 0.0;
    float m_liveLevel = 0.0F;
    WaveformSamples m_liveSamples;
    std::uint64_t m_waveformRevision = 0;
    ExportConfiguration m_exportConfiguration = ExportConfiguration::standard();
    bool m_isExporting = false;
    std::optional<ExportVerification> m_lastExport;
    bool m_lastExportIsStale = false;
    std::optional<EditorAlert> m_alert;
    bool m_showsRecoveryPrompt = false;
    std::optional<ProjectSnapshot> m_pendingRecovery;
    std::optional<RecoveredTake> m_pendingRecoveredTake;
    // Every take found at start and not yet restored or discarded: kept by
    // every clean-up of this run, offered one at a time at later starts.
    std::vector<RecoveredTake> m_recoveredTakes;
    // The newest take, until it is offered.
    std::optional<RecoveredTake> m_takeToOffer;
    bool m_isContentAuthorized = false;
    std::optional<PendingProjectAction> m_pendingProjectAction;
    bool m_showsPendingProjectDialog = false;
    bool m_showsPendingProjectExportPanel = false;
    DirtyState m_dirtyState{0, 0, 0};
    RecordingStateMachine m_stateMachine{RecordingState::Idle{}};
    std::shared_ptr<AudioCaptureSession> m_activeCapture;
    // The input device of the last recording whose stream ended by itself,
    // and the device list then current, until a later list tells whether the
    // device went away.
    struct EndedInputRecording {
        std::uint32_t deviceID = 0;
        std::uint64_t listRevision = 0;
    };
    std::optional<EndedInputRecording> m_endedInputRecording;
    std::uint64_t m_inputDeviceListRevision = 0;

    const std::shared_ptr<AudioImporting> m_importer;
    const std::shared_ptr<WaveformAnalyzing> m_waveformAnalyzer;
    const std::shared_ptr<AudioDeviceProviding> m_deviceProvider;
    const std::shared_ptr<PermissionProviding> m_permissions;
    const std::shared_ptr<AudioCaptureSessionCreating> m_captureFactory;
    const std::shared_ptr<AudioPreviewing> m_previewPlayer;
    const std::shared_ptr<AudioExporting> m_exporter;
    const std::shared_ptr<ProjectRecovering> m_recovery;
    const QUrl m_recordingsDirectory;

    std::shared_ptr<SpawnedTask> m_analysisTask;
    std::shared_ptr<SpawnedTask> m_deviceTask;
    std::shared_ptr<SpawnedTask> m_progressTask;
    std::shared_ptr<SpawnedTask> m_playbackEndTask;
    std::shared_ptr<SpawnedTask> m_seekTask;
    std::shared_ptr<SpawnedTask> m_recoverySaveTask;
    std::shared_ptr<SpawnedTask> m_recordingTask;
    std::shared_ptr<SpawnedTask> m_recordingStopTask;
    std::shared_ptr<SpawnedTask> m_exportTask;
    std::vector<std::shared_ptr<SpawnedTask>> m_startupTasks;

    // Operation identifiers; a result whose identifier is no longer the stored
    // one belongs to a superseded operation. The three recording identifiers
    // are activeRecordingToken, recordingStartToken and activeStopToken.
    std::optional<QUuid> m_activeRecordingID;
    std::optional<QUuid> m_recordingStartID;
    std::optional<QUuid> m_activeStopID;
    std::optional<QUuid> m_activeExportID;
    std::optional<QUuid> m_activeImportID;
    std::optional<QUuid> m_activeAnalysisID;
    std::optional<QUuid> m_activeDeviceObservationID;

    std::optional<ProjectRevisionToken> m_lastExportRevision;
    bool m_continuesPendingActionAfterExport = false;
    double m_lastPermissionCheckElapsed = -std::numeric_limits<double>::infinity();
    QPointer<QUndoStack> m_undoStack;
    // Moved by every start, pause, resume and stop of the preview.
    std::uint64_t m_previewGeneration = 0;
    // The generation of the newest start.
    std::uint64_t m_previewStartGeneration = 0;

    EditorEnvironment m_environment;
    std::shared_ptr<ExportDestinationChooser> m_destinationChooser;
    // The derived answers as last announced.
    bool m_announcedCanEditSelection = false;
    bool m_announcedCanPreview = false;
    bool m_announcedRecordingInTransition = false;
    std::map<ProjectOperation, ProjectOperationAvailability> m_announcedAvailability;
};

template <typename T, typename Changed>
void EditorViewModel::assign(T& slot, std::type_identity_t<T> value, Changed signal)
{
    const bool same = slot == value;
    slot = std::move(value);
    if (same)
        return;
    emit(this->*signal)(slot);
    refreshDerived();
}

template <typename T>
void EditorViewModel::assignAlways(T& slot, std::type_identity_t<T> value, Signal<T> signal)
{
    slot = std::move(value);
    emit(this->*signal)(slot);
    refreshDerived();
}

template <typename Result, typename... Params, typename... Args>
QCoro::Task<> EditorViewModel::runStep(QPointer<EditorViewModel> self,
                                       QCoro::Task<Result> (EditorViewModel::*step)(Params...), Args... args)
{
    const Currency current(self);
    if (!current())
        co_return;
    QCoro::Task<Result> running = (self->*step)(std::move(args)...);
    co_await std::move(running);
}

template <typename F>
void EditorViewModel::mutateDirty(F&& change)
{
    DirtyState next = m_dirtyState;
    change(next);
    applyDirtyState(next);
}

} // namespace belvane
