#pragma once

#include "BelvaneApp/viewmodel/AnalysisModel.h"
#include "BelvaneApp/viewmodel/DevicesModel.h"
#include "BelvaneApp/viewmodel/EditorAlert.h"
#include "BelvaneApp/viewmodel/EditorContext.h"
#include "BelvaneApp/viewmodel/EditorEnvironment.h"
#include "BelvaneApp/viewmodel/ExportModel.h"
#include "BelvaneApp/viewmodel/ModelPart.h"
#include "BelvaneApp/viewmodel/PendingProjectAction.h"
#include "BelvaneApp/viewmodel/PreviewModel.h"
#include "BelvaneApp/viewmodel/ProjectModel.h"
#include "BelvaneApp/viewmodel/RecordingModel.h"
#include "BelvaneApp/viewmodel/RecoveryModel.h"
#include "BelvaneApp/viewmodel/TaskCurrency.h"
#include "BelvaneCore/domain/ProjectOperationAvailability.h"
#include "BelvaneCore/services/AudioImporting.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace belvane {

// The one editing session of the editor window, confined to the main thread,
// and the one object the views and the composition root know. It owns the
// parts (the project's values and one part per feature, each with its own
// values, change signals and operations) and keeps what spans them: the
// alert, opening and restoring a document, the action waiting behind the
// unsaved-changes dialog, the edits with their undo steps, quitting and
// closing, and the derived answers (availability and friends), which announce
// only when they flip.
class EditorViewModel final : public ModelPart, private EditorContext {
    Q_OBJECT

public:
    EditorViewModel(std::shared_ptr<AudioImporting> importer, std::shared_ptr<WaveformAnalyzing> waveformAnalyzer,
                    std::shared_ptr<AudioDeviceProviding> deviceProvider, std::shared_ptr<PermissionProviding> permissions,
                    std::shared_ptr<AudioCaptureSessionCreating> captureFactory, std::shared_ptr<AudioPreviewing> previewPlayer,
                    std::shared_ptr<AudioExporting> exporter, std::shared_ptr<ProjectRecovering> recovery, QUrl recordingsDirectory,
                    EditorEnvironment environment = {});
    ~EditorViewModel() override;

    // ---- The parts; each announces its own values. ----
    ProjectModel& project() const { return *m_project; }
    AnalysisModel& analysis() const { return *m_analysis; }
    PreviewModel& preview() const { return *m_preview; }
    DevicesModel& devices() const { return *m_devices; }
    RecordingModel& recording() const { return *m_recording; }
    RecoveryModel& recovery() const { return *m_recovery; }
    ExportModel& exports() const { return *m_exports; }

    // ---- Values of the session; each has its change signal below. ----
    const std::optional<EditorAlert>& alert() const { return m_alert; }
    bool isImporting() const override { return m_isImporting; }
    // Every write is announced.
    const std::optional<PendingProjectAction>& pendingProjectAction() const { return m_pendingProjectAction; }
    bool showsPendingProjectDialog() const { return m_showsPendingProjectDialog; }

    ProjectOperationAvailability availability(ProjectOperation operation) const;
    bool canEditSelection() const;
    bool canPreview() const;
    bool isRecordingInTransition() const { return m_recording->isRecordingInTransition(); }
    bool hasUnsavedWork() const;
    bool needsQuitReview() const;
    bool needsCloseReview() const;

signals:
    void alertChanged(const std::optional<belvane::EditorAlert>& alert);
    void isImportingChanged(bool importing);
    void pendingProjectActionChanged(const std::optional<belvane::PendingProjectAction>& action);
    void showsPendingProjectDialogChanged(bool shows);
    void canEditSelectionChanged(bool can);
    void canPreviewChanged(bool can);
    void isRecordingInTransitionChanged(bool inTransition);
    void availabilityChanged(belvane::ProjectOperation operation, const belvane::ProjectOperationAvailability& availability);

public:
    // ---- Operations. ----
    void setAlert(std::optional<EditorAlert> alert) override;
    void setShowsPendingProjectDialog(bool shows);
    void presentError(std::exception_ptr error, const QString& title) override;
    // "Aktion gerade nicht möglich" with the blocker's message.
    static EditorAlert refusalAlert(ProjectOperationBlocker blocker);
    // The text an undo command carries: an absent name is the empty text.
    static QString undoActionText(const std::optional<QString>& name);

    // The one way in for a file from the open dialog or a drop: refused
    // while the project is busy and for anything but a local audio file,
    // parked behind the unsaved-changes dialog while there are changes.
    void openFile(QUrl url);
    static EditorAlert unsupportedFormatAlert();
    void abandonImport();
    void requestClearProject();
    // The prompt's "Wiederherstellen" for whichever the recovery offers.
    void restorePendingRecovery();

    // Edits are ignored while the project is busy; registersUndo puts the
    // reverse edit on the undo stack under the action name.
    void applySelection(TimeSelection selection, const QString& actionName, bool registersUndo);
    // Seconds, kept within 1 to 30.
    void setSelectionDuration(double duration);
    void nudgeSelection(int count, KeyboardStep step);
    // Seconds; false when there is no document or the selection rules refuse it.
    bool setSelection(double start, double end);
    void setExportConfiguration(ExportConfiguration configuration, const QString& actionName, bool registersUndo);
    void setLoopEnabled(bool enabled, bool registersUndo);

    // A recording, parked behind the unsaved-changes dialog while there are changes.
    void requestRecording(AudioSource source);
    void requestInputDeviceRecording();
    // While recording: stops, keeps the material and saves the snapshot at once.
    // The handle tells the caller when that has finished; empty when nothing started.
    std::shared_ptr<SpawnedTask> stopRecordingForSystemEvent(QString message);
    // The session ends: as above while recording; otherwise a stop under way
    // finishes and a snapshot still waiting for its delay is written at once.
    // Empty when nothing has to finish before the program ends.
    std::shared_ptr<SpawnedTask> finishForSessionEnd(QString message);

    // The unsaved-changes dialog's choices.
    void discardChangesForPendingAction();
    void exportBeforePendingAction();
    void clearPendingProjectAction() override;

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

private:
    friend struct EditorViewModelTestAccess;
    using Currency = TaskCurrency<EditorViewModel>;

    // EditorContext, which the parts see of the editor.
    EditorContext& context() { return *this; }
    bool admits(ProjectOperation operation) override;
    bool isExporting() const override { return m_exports->isExporting(); }
    bool isRecording() const override { return m_recording->recordingState().is<RecordingState::Recording>(); }
    void adoptRecording(AudioDocument document) override;
    bool hasPendingProjectAction() const override { return m_pendingProjectAction.has_value(); }
    QCoro::Task<> continuePendingProjectAction(std::stop_token stop) override;

    void refreshDerived();
    bool ensureOperationAvailable(ProjectOperation operation, bool allowingUnexportedChanges);
    static QString refusalMessage(ProjectOperationBlocker blocker);
    void presentRefusal(ProjectOperationBlocker blocker);
    void park(PendingProjectAction action);

    // EditorViewModelFiles.cpp. False when the file was refused or parked
    // behind the dialog (replacesChanges: the dialog's answer was to discard).
    bool admitFile(const QUrl& url, bool replacesChanges);
    // The import's identifier; the project counts as importing from here on.
    QUuid beginImport();
    // True when the file became the document.
    QCoro::Task<bool> importFile(QUrl url, QUuid importID, std::stop_token stop = {});
    void finishImport(const QUuid& id);
    void resetProject(AudioDocument document, TimeSelection selection);
    // True when the project was emptied.
    QCoro::Task<bool> discardProject();
    void emptyProject();

    // EditorViewModelRestore.cpp. A take replaces unexported changes only
    // after the unsaved-changes dialog (replacesChanges).
    static QCoro::Task<> runSnapshotRestore(QPointer<EditorViewModel> self, ProjectSnapshot snapshot, std::stop_token stop);
    QCoro::Task<> restoreProject(ProjectSnapshot snapshot, std::stop_token stop = {});
    // True when the restore with this id is still current once the preview
    // has stopped; otherwise the import has ended.
    QCoro::Task<bool> stopPreviewBeforeRestore(QUuid id, std::optional<ProjectRevisionToken> token, std::stop_token stop);
    void applySnapshot(const ProjectSnapshot& snapshot, AudioDocument imported);
    void failRestore(const QUuid& id, std::exception_ptr error, ProjectSnapshot snapshot);
    // False when the take was refused or parked behind the dialog.
    bool admitRecoveredTake(const RecoveredTake& take, bool replacesChanges);
    QCoro::Task<> restoreRecoveredTake(RecoveredTake take, bool replacesChanges, std::stop_token stop);

    // EditorViewModelSelection.cpp
    bool isProjectBusy() const;
    bool editSelection(const TimeSelection& selection, const QString& actionName, bool registersUndo);
    bool editExportConfiguration(const ExportConfiguration& configuration, const QString& actionName, bool registersUndo);
    bool editLoop(bool enabled, bool registersUndo);

    // EditorViewModelPendingActions.cpp
    QCoro::Task<> performPendingProjectAction(bool discardingCurrent, std::stop_token stop = {});

    // EditorViewModelLifecycle.cpp
    QCoro::Task<bool> waitForRecordingToSettle();
    static QCoro::Task<> runSystemEventStop(QPointer<EditorViewModel> self, QString message, std::stop_token stop);
    static QCoro::Task<> runSessionEndSave(QPointer<EditorViewModel> self, std::shared_ptr<SpawnedTask> runningStop,
                                           std::stop_token stop);

    const std::shared_ptr<AudioImporting> m_importer;
    EditorEnvironment m_environment;
    // In the order they depend on each other; destroyed the other way round.
    const std::unique_ptr<ProjectModel> m_project;
    const std::unique_ptr<AnalysisModel> m_analysis;
    const std::unique_ptr<PreviewModel> m_preview;
    const std::unique_ptr<DevicesModel> m_devices;
    const std::unique_ptr<RecordingModel> m_recording;
    const std::unique_ptr<RecoveryModel> m_recovery;
    const std::unique_ptr<ExportModel> m_exports;

    std::optional<EditorAlert> m_alert;
    bool m_isImporting = false;
    // The import that owns the state; a result under another id is dropped.
    std::optional<QUuid> m_activeImportID;
    std::optional<PendingProjectAction> m_pendingProjectAction;
    bool m_showsPendingProjectDialog = false;
    std::vector<std::shared_ptr<SpawnedTask>> m_startupTasks;
    // The derived answers as last announced.
    bool m_announcedCanEditSelection = false;
    bool m_announcedCanPreview = false;
    bool m_announcedRecordingInTransition = false;
    std::map<ProjectOperation, ProjectOperationAvailability> m_announcedAvailability;
};

} // namespace belvane
