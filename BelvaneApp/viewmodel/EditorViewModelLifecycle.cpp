// Quitting, closing the window and the end of the session: whether a review
// is needed, closing the project, preparing the export that comes first, the
// stops for sleep and the session's end, and the start-up work.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/BoundedWait.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"

#include <chrono>

namespace belvane {

// A running recording or export counts even when the project itself is clean.
bool EditorViewModel::hasUnsavedWork() const
{
    return m_project->dirtyState().isDirty() || m_recording->isRecordingActive() || m_exports->isExporting();
}

// Wider than unsaved work: an import, an analysis or a parked action would also be cut off by
// quitting.
bool EditorViewModel::needsQuitReview() const
{
    return hasUnsavedWork() || m_isImporting || m_analysis->isAnalyzing() || m_pendingProjectAction.has_value();
}

// Wider still, since a loaded document is enough. With an unchanged file open and nothing running,
// needsQuitReview is false and this is true.
bool EditorViewModel::needsCloseReview() const
{
    return m_project->document() || m_recording->isRecordingActive() || m_exports->isExporting() || m_isImporting
        || m_analysis->isAnalyzing() || m_preview->isPlaying() || m_preview->isPlaybackPaused()
        || m_pendingProjectAction.has_value();
}

// Ends the recording, then the export, and discards the project last. Any step that does not end
// in time or fails returns false before the document is removed, so the window can stay open with
// its project.
QCoro::Task<bool> EditorViewModel::closeProjectForLifecycle()
{
    const Currency current(this);
    clearPendingProjectAction();
    // The second condition covers recording work that is not yet, or no longer, reported as an
    // active recording.
    if (m_recording->isRecordingActive() || m_recording->hasRecordingTask()) {
        // Not awaited: the wait below watches the state the cancel changes.
        spawn([self = QPointer<RecordingModel>(m_recording.get())](std::stop_token) {
            return runStep(self, &RecordingModel::cancelRecording);
        });
        bool settled = false;
        BELVANE_STEP(current, into(settled, waitForRecordingToSettle()), false);
        if (!settled)
            co_return false;
    }
    if (m_exports->isExporting()) {
        bool ended = false;
        BELVANE_STEP(current, into(ended, m_exports->cancelExportAndWait()), false);
        if (!ended)
            co_return false;
    }
    QCoro::Task<bool> discarding = discardProject();
    co_return co_await std::move(discarding);
}

// True means that a document with a selection is ready to export. Recording work is ended first,
// because its result may be the very document to be exported.
QCoro::Task<bool> EditorViewModel::prepareLifecycleExport()
{
    const Currency current(this);
    const auto documentID = [this] {
        const std::optional<AudioDocument>& document = m_project->document();
        return document ? std::optional<QUuid>(document->id()) : std::nullopt;
    };
    // An adopted recording brings a document with its own id. If A was open and B is there after
    // the wait, the recording arrived; if it is still A, or still no document, it did not.
    const std::optional<QUuid> idBefore = documentID();
    RecordingModel& recording = *m_recording;
    // Must be read before the wait, which succeeds only when no recording work is left.
    const bool hadRecordingWork = recording.hasActiveRecordingWork();
    if (recording.isRecordingActive() || recording.hasRecordingTask()) {
        // Decided now: material that is being recorded is kept, a start that
        // is still asking or preparing is given up.
        const bool keepsMaterial = recording.recordingState().is<RecordingState::Recording>() || recording.stopTask();
        // Both branches are member functions of the same type, so the choice made now is fixed in
        // the pointer and does not change if the state moves on before the task runs.
        const auto ending = keepsMaterial ? &RecordingModel::stopRecording : &RecordingModel::cancelRecording;
        spawn([self = QPointer<RecordingModel>(&recording), ending](std::stop_token) { return runStep(self, ending); });
        bool settled = false;
        BELVANE_STEP(current, into(settled, waitForRecordingToSettle()), false);
        if (!settled)
            co_return false;
    }
    if (hadRecordingWork && documentID() == idBefore) {
        setAlert(EditorAlert::make(QStringLiteral("Aufnahme konnte nicht verwendet werden"),
                                   QStringLiteral("Die neue Aufnahme wurde nicht erfolgreich übernommen. Das Fenster "
                                                  "bleibt geöffnet, damit nichts verloren geht.")));
        co_return false;
    }
    // From here on a late import must not replace the document that is about to be exported.
    abandonImport();
    m_analysis->cancelAnalysis();
    m_analysis->clearErrorMessage();
    BELVANE_STEP(current, m_preview->stopPreview(), false);
    if (!m_project->document() || !m_project->selection()) {
        setAlert(EditorAlert::make(QStringLiteral("Nichts zu exportieren"),
                                   QStringLiteral("Die Aufnahme wurde noch nicht gestartet oder enthält kein "
                                                  "verwendbares Audio.")));
        co_return false;
    }
    co_return true;
}

// Unlike discardProject, this leaves the document, the dirty state and the recovery store as they
// are.
QCoro::Task<> EditorViewModel::endWorkForQuit()
{
    clearPendingProjectAction();
    abandonImport();
    m_analysis->cancelAnalysis();
    m_analysis->clearErrorMessage();
    QCoro::Task<> stopping = m_preview->stopPreview();
    co_await std::move(stopping);
}

// The first lambda says whether recording work is still going on, the second explains a source
// that did not confirm in time. Callers take false as the order to go no further.
QCoro::Task<bool> EditorViewModel::waitForRecordingToSettle()
{
    return waitUntilSettled(m_environment.scheduler, Currency(this), [this] { return m_recording->hasActiveRecordingWork(); },
                            [this] {
                                setAlert(EditorAlert::make(
                                    QStringLiteral("Aufnahme wird noch beendet"),
                                    QStringLiteral("Die Audioquelle hat das Beenden nicht rechtzeitig bestätigt. Das "
                                                   "Fenster bleibt geöffnet, damit kein Material verloren geht.")));
                            });
}

// A null result means there was no recording to stop and nothing to wait for. Otherwise the caller
// gets the handle of the task that stops and saves.
std::shared_ptr<SpawnedTask> EditorViewModel::stopRecordingForSystemEvent(QString message)
{
    if (!isRecording())
        return nullptr;
    return spawn([self = QPointer<EditorViewModel>(this), message = std::move(message)](std::stop_token stop) {
        return runSystemEventStop(self, message, std::move(stop));
    });
}

// Three cases: a recording is stopped and saved, a stop already running or a waiting snapshot is
// seen through, and with neither of them null is returned.
std::shared_ptr<SpawnedTask> EditorViewModel::finishForSessionEnd(QString message)
{
    if (isRecording())
        return stopRecordingForSystemEvent(std::move(message));
    std::shared_ptr<SpawnedTask> runningStop = m_recording->stopTask();
    if (!runningStop && !m_recovery->isRecoverySaveWaiting())
        return nullptr;
    return spawn([self = QPointer<EditorViewModel>(this), runningStop](std::stop_token stop) {
        return runSessionEndSave(self, runningStop, std::move(stop));
    });
}

// Takes the view model as a QPointer because it may be destroyed while the stop is joined; the
// check after the join comes before any use of it.
QCoro::Task<> EditorViewModel::runSessionEndSave(QPointer<EditorViewModel> self, std::shared_ptr<SpawnedTask> runningStop,
                                                 std::stop_token stop)
{
    const Currency current(self);
    if (runningStop) {
        QCoro::Task<> joining = runningStop->join();
        co_await std::move(joining);
    }
    // The stop's own adoption may have scheduled the snapshot just now.
    if (!current() || !self->m_recovery->isRecoverySaveWaiting())
        co_return;
    // Saves at once instead of leaving the waiting save to its schedule, which the session may not
    // live to see.
    QCoro::Task<bool> saving = self->m_recovery->saveRecoveryNow(stop);
    co_await std::move(saving);
}

// Stops, then saves the snapshot, then reports. The alert appears only if the recording was
// adopted and the save succeeded, so it never announces material that was not stored.
QCoro::Task<> EditorViewModel::runSystemEventStop(QPointer<EditorViewModel> self, QString message, std::stop_token stop)
{
    const Currency current(self);
    if (!current())
        co_return;
    BELVANE_STEP(current, self->m_recording->stopRecording());
    // Only a recording that became the document was kept; otherwise the stop's
    // or the adoption's own alert stays.
    const bool adopted = self->m_recording->isRecordingAdopted();
    bool saved = false;
    BELVANE_STEP(current, into(saved, self->m_recovery->saveRecoveryNow(stop)));
    if (saved && adopted)
        self->setAlert(EditorAlert::make(QStringLiteral("Aufnahme beendet"), message));
}

void EditorViewModel::startBackgroundTasks()
{
    m_devices->refreshInputDevices();
    // Kept only so that a run that ends right after start-up can let them
    // finish; nothing cancels them.
    m_startupTasks.push_back(spawn([self = QPointer<DevicesModel>(m_devices.get())](std::stop_token) {
        return runStep(self, &DevicesModel::refreshPermissionStates);
    }));
    m_startupTasks.push_back(spawn([self = QPointer<RecoveryModel>(m_recovery.get())](std::stop_token stop) {
        return runStep(self, &RecoveryModel::loadPendingRecovery, std::move(stop));
    }));
}

// Waits for the tasks from startBackgroundTasks in the order they were added. The vector is copied
// first, so a change to the member during an await cannot invalidate the loop.
QCoro::Task<> EditorViewModel::joinBackgroundTasks()
{
    const Currency current(this);
    const std::vector<std::shared_ptr<SpawnedTask>> tasks = m_startupTasks;
    for (const std::shared_ptr<SpawnedTask>& task : tasks)
        BELVANE_STEP(current, task->join());
    // The device list keeps listening; only its first answer is waited for, and not for ever.
    const std::shared_ptr<Scheduler> scheduler = m_environment.scheduler;
    // Asked every 20 ms for at most 5 s, which makes about 250 rounds. Running out of time is no
    // error; the function simply returns.
    const Scheduler::Clock::time_point deadline = scheduler->now() + std::chrono::seconds(5);
    while (m_devices->isLoadingInputDevices() && scheduler->now() < deadline)
        BELVANE_STEP(current, scheduler->sleep(std::chrono::milliseconds(20)));
}

} // namespace belvane
