// Recording from an input device or from system audio: start, stop, cancel,
// the ends for sleep and a vanished device, and the progress monitor.
#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"

#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/InterruptedRecording.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace belvane {

namespace {

constexpr double maximumRecordingDuration = RecordingSession::longestDuration;
// Upper bound for the samples kept for the live waveform; showProgress drops the oldest ones
// beyond it.
constexpr std::size_t liveSampleLimit = 24000;
// Just before the limit, so that the editor stops the recording itself.
constexpr double stopThreshold = maximumRecordingDuration - 0.01;
// Compared with the elapsed time the capture reports, not with a clock, so it counts recorded
// time.
constexpr double permissionCheckSpacing = 2.0;

// There is no privacy pane on a Linux desktop; what lets a program record is
// the desktop's sound settings.
QString microphoneAccessMessage()
{
    return QStringLiteral("Erlaube Belvane in den Toneinstellungen des Desktops den Zugriff auf Audioeingänge.");
}

// Runs on every way out of a task body, including an early co_return.
class ScopeExit {
public:
    // The action must not be empty: calling an empty std::function throws, and an exception
    // leaving the destructor ends the program.
    explicit ScopeExit(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    // A copy would run the action a second time.
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { m_action(); }

private:
    std::function<void()> m_action;
};

} // namespace

// The event is handled on a copy, so an exception from the machine leaves both members untouched.
// The two are then stored together and must not be set separately, or the published state would no
// longer match the machine.
void EditorViewModel::applyRecordingEvent(const RecordingEvent& event)
{
    RecordingStateMachine machine = m_stateMachine;
    RecordingState state = machine.handle(event);
    assignAlways(m_stateMachine, std::move(machine), &EditorViewModel::stateMachineChanged);
    assign(m_recordingState, std::move(state), &EditorViewModel::recordingStateChanged);
}

void EditorViewModel::resetLiveValues()
{
    assign(m_recordingElapsed, 0.0, &EditorViewModel::recordingElapsedChanged);
    assign(m_liveLevel, 0.0F, &EditorViewModel::liveLevelChanged);
    setLiveSamples({});
}

// Compares ids rather than trusting the state alone: a recording can be completed and still not be
// the document, for example when adoptRecording found it too short. Once a Failed event has
// replaced the completed state the answer is lost, so callers ask before sending one.
bool EditorViewModel::isRecordingAdopted() const
{
    const auto* completed = std::get_if<RecordingState::Completed>(&m_recordingState.value);
    return completed && m_document && m_document->id() == completed->result.document.id();
}

// A start or stop in progress makes a second request end silently. With unsaved changes the source
// waits in the pending action and nothing is recorded yet.
void EditorViewModel::requestRecording(AudioSource source)
{
    if (m_recordingTask || m_recordingStopTask)
        return;
    if (!ensureOperationAvailable(ProjectOperation::startRecording, true))
        return;
    if (!m_dirtyState.isDirty()) {
        startRecording(std::move(source));
        return;
    }
    assignAlways(m_pendingProjectAction, PendingProjectAction{PendingProjectAction::StartRecording{std::move(source)}},
                 &EditorViewModel::pendingProjectActionChanged);
    setShowsPendingProjectDialog(true);
}

// Checks for running tasks and availability itself, because it is also reached some time after the
// request, when a parked action is carried out.
void EditorViewModel::startRecording(AudioSource source)
{
    if (m_recordingTask || m_recordingStopTask)
        return;
    if (const auto blocker = availability(ProjectOperation::startRecording).blocker()) {
        presentRefusal(*blocker);
        return;
    }
    // One token, two fields. m_activeRecordingID is dropped as soon as the recording is given up,
    // while m_recordingStartID stays until the start task ends and tells which task
    // m_recordingTask belongs to.
    const QUuid token = QUuid::createUuid();
    m_activeRecordingID = token;
    m_recordingStartID = token;
    m_endedInputRecording.reset();
    // Any elapsed time minus negative infinity is infinity, so the first progress report is
    // already due for a permission check.
    m_lastPermissionCheckElapsed = -std::numeric_limits<double>::infinity();
    resetLiveValues();
    m_recordingTask = spawn([self = QPointer<EditorViewModel>(this), source = std::move(source), token](std::stop_token stop) {
        return prepareRecording(self, source, token, std::move(stop));
    });
}

// Stops the preview, runs startCapture and cleans up if that throws. Every await is followed by a
// check, because a cancel or a newer start may have run during it.
QCoro::Task<> EditorViewModel::prepareRecording(QPointer<EditorViewModel> self, AudioSource source, QUuid token,
                                                std::stop_token stop)
{
    // A start task that ends late must not clear the handle of a newer one.
    const ScopeExit clearHandle([self, token] {
        if (self && self->m_recordingStartID == token) {
            self->m_recordingTask.reset();
            self->m_recordingStartID.reset();
        }
    });
    const Currency current = Currency(self, stop).whileStored(&EditorViewModel::m_activeRecordingID, token);
    if (!current())
        co_return;
    QCoro::Task<> stoppingPreview = self->stopPreview();
    co_await std::move(stoppingPreview);
    if (!current())
        co_return;
    if (self->isRecordingActive())
        co_return;

    // The failure is carried out in a variable because the clean-up has to await, and C++ does not
    // allow co_await inside a catch handler.
    std::exception_ptr failure;
    QCoro::Task<> starting = attempt(startCapture(self, std::move(source), token, stop), failure);
    co_await std::move(starting);
    if (!failure)
        co_return;
    QCoro::Task<> abandoning = abandonStart(self, token, failure);
    co_await std::move(abandoning);
}

// Throws what fails, a cancellation included; returns quietly when the
// recording was given up meanwhile.
QCoro::Task<> EditorViewModel::startCapture(QPointer<EditorViewModel> self, AudioSource source, QUuid token,
                                            std::stop_token stop)
{
    // A stop here is a failure of the start: it throws, and the start is abandoned.
    const Currency alive(self, stop, Currency::OnStop::throwCancelled);
    // alive follows the view model and the stop request; current also requires this recording's
    // token. The difference decides below who has to cancel the session.
    const Currency current = alive.whileStored(&EditorViewModel::m_activeRecordingID, token);
    const std::shared_ptr<PermissionProviding> permissions = self->m_permissions;
    const std::shared_ptr<AudioCaptureSessionCreating> factory = self->m_captureFactory;
    self->applyRecordingEvent(RecordingEvent::StartRequested{source});
    if (source.kind() == AudioSourceKind::inputDevice) {
        QCoro::Task<PermissionState> reading = permissions->status(PermissionKind::microphone);
        PermissionState status = co_await std::move(reading);
        if (!current())
            co_return;
        // Only an undecided permission leads to a request. One already refused goes straight to
        // the alert below.
        if (status == PermissionState::notDetermined) {
            QCoro::Task<PermissionState> asking = permissions->request(PermissionKind::microphone);
            status = co_await std::move(asking);
            if (!current())
                co_return;
        }
        PermissionStates states = self->m_permissionStates;
        states.insert_or_assign(PermissionKind::microphone, status);
        self->assign(self->m_permissionStates, std::move(states), &EditorViewModel::permissionStatesChanged);
        // A refusal is not thrown: it sends its own event, drops the token and shows its own
        // alert, so prepareRecording sees no failure and abandonStart does not run.
        if (status != PermissionState::granted) {
            self->applyRecordingEvent(RecordingEvent::PermissionDenied{microphoneAccessMessage()});
            self->m_activeRecordingID.reset();
            self->setAlert(EditorAlert::make(QStringLiteral("Freigabe erforderlich"), microphoneAccessMessage()));
            co_return;
        }
    }
    if (!current())
        co_return;
    // Also sent for sources other than an input device, which skip the microphone query, so the
    // state machine gets the same sequence of events for both.
    self->applyRecordingEvent(RecordingEvent::PermissionGranted{});

    QCoro::Task<std::shared_ptr<AudioCaptureSession>> making = factory->makeSession(source, maximumRecordingDuration);
    std::shared_ptr<AudioCaptureSession> capture = co_await std::move(making);
    // Not yet accepted: a session that never started holds no recording and is
    // released without a cancel.
    if (!alive())
        co_return;
    // cancelRecording could not reach this session, because it was not yet stored in
    // m_activeCapture. It has to be cancelled here.
    if (!current()) {
        QCoro::Task<> cancelling = capture->cancel();
        co_await std::move(cancelling);
        co_return;
    }
    // Stored before the start is awaited, so that a cancel arriving meanwhile finds the session.
    self->assignAlways(self->m_activeCapture, capture, &EditorViewModel::activeCaptureChanged);

    QCoro::Task<> starting = capture->start(stop);
    co_await std::move(starting);
    if (!alive())
        co_return;
    if (!current()) {
        QCoro::Task<> cancelling = capture->cancel();
        co_await std::move(cancelling);
        co_return;
    }
    // Sent only after the capture has started, so the session's start time does not include the
    // permission prompt or the preparation. The token doubles as the session's id.
    self->applyRecordingEvent(
        RecordingEvent::Prepared{RecordingSession(token, source, QDateTime::currentDateTimeUtc(), maximumRecordingDuration)});
    self->resetLiveValues();
    self->m_lastPermissionCheckElapsed = -std::numeric_limits<double>::infinity();
    self->startRecordingProgressTask(capture, token);
}

// Cleans up after a failed start. If the token is no longer stored, whoever dropped it, such as
// cancelRecording, has taken over the ending and nothing is done here.
QCoro::Task<> EditorViewModel::abandonStart(QPointer<EditorViewModel> self, QUuid token, std::exception_ptr failure)
{
    const Currency alive(self);
    if (!alive.whileStored(&EditorViewModel::m_activeRecordingID, token)())
        co_return;
    // The session leaves the member before its cancel is awaited, so nothing else picks it up
    // during the wait.
    const std::shared_ptr<AudioCaptureSession> taken = self->m_activeCapture;
    if (taken)
        self->assignAlways(self->m_activeCapture, nullptr, &EditorViewModel::activeCaptureChanged);
    self->m_activeRecordingID.reset();
    if (taken) {
        QCoro::Task<> cancelling = taken->cancel();
        co_await std::move(cancelling);
        if (!alive())
            co_return;
    }
    self->endRecordingAfter(failure, QStringLiteral("Prüfe die Quelle und die Datenschutzfreigaben."),
                            QStringLiteral("Aufnahme konnte nicht gestartet werden"));
}

// Returns once the stop is complete, adoption included. Without a session or an active id there is
// nothing to stop and it returns at once.
QCoro::Task<> EditorViewModel::stopRecording()
{
    // A second stop waits for the first; the local handle outlives the field,
    // which the stop task clears itself.
    if (const std::shared_ptr<SpawnedTask> running = m_recordingStopTask) {
        QCoro::Task<> joining = running->join();
        co_await std::move(joining);
        co_return;
    }
    const std::shared_ptr<AudioCaptureSession> capture = m_activeCapture;
    if (!capture || !m_activeRecordingID)
        co_return;
    const QUuid recordingToken = *m_activeRecordingID;
    const QUuid stopToken = QUuid::createUuid();
    // Set before the task is spawned, because finishRecording compares it to learn whether it is
    // still the current stop.
    m_activeStopID = stopToken;
    if (m_progressTask)
        m_progressTask->cancel();
    m_progressTask.reset();
    // With the member empty, the end of the progress stream does not make monitorRecording begin a
    // stop of its own.
    assignAlways(m_activeCapture, nullptr, &EditorViewModel::activeCaptureChanged);
    if (m_recordingState.is<RecordingState::Recording>())
        applyRecordingEvent(RecordingEvent::StopRequested{});
    const std::shared_ptr<SpawnedTask> task
        = spawn([self = QPointer<EditorViewModel>(this), capture, recordingToken, stopToken](std::stop_token stop) {
              return finishRecording(self, capture, recordingToken, stopToken, std::move(stop));
          });
    m_recordingStopTask = task;
    QCoro::Task<> joining = task->join();
    co_await std::move(joining);
}

// Both ids must match. An empty optional equals no id, so the answer is false as soon as either
// field has been reset.
bool EditorViewModel::isStopCurrent(const QUuid& recordingToken, const QUuid& stopToken) const
{
    return m_activeRecordingID == recordingToken && m_activeStopID == stopToken;
}

// Three endings: a complete document is adopted, a part kept from an interrupted recording is
// adopted and then reported as a failure, and anything else goes to endFailedStop.
QCoro::Task<> EditorViewModel::finishRecording(QPointer<EditorViewModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                               QUuid recordingToken, QUuid stopToken, std::stop_token stop)
{
    const ScopeExit clearHandle([self, stopToken] {
        if (self && self->m_activeStopID == stopToken) {
            self->m_recordingStopTask.reset();
            self->m_activeStopID.reset();
        }
    });
    // Used after the try block, where the token or the stop request may be gone but the failure
    // still has to be handled. Only the existence of the view model counts here.
    const Currency alive(self);
    // Superseded: the file stays for the next start's clean-up.
    const Currency current = Currency(self, stop, Currency::OnStop::throwCancelled)
                                 .whileHolds(&EditorViewModel::isStopCurrent, recordingToken, stopToken);
    std::optional<AudioDocument> document;
    std::optional<AudioDocument> kept;
    std::exception_ptr failure;
    try {
        QCoro::Task<AudioDocument> stopping = capture->stop();
        document = co_await std::move(stopping);
        if (!current())
            co_return;
        self->applyRecordingEvent(RecordingEvent::Finished{*document});
    } catch (const InterruptedRecording& interrupted) {
        failure = std::current_exception();
        // May be empty. The interruption is then handled like any other failure.
        kept = interrupted.kept();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive())
        co_return;
    if (kept) {
        // What was recorded before the loss is the user's: adopted as a
        // finished recording, and the recording still ends as failed.
        if (!self->isStopCurrent(recordingToken, stopToken))
            co_return;
        // Finished comes before the adoption and Failed after it. The document is therefore in the
        // project before the recording is shown as failed.
        self->applyRecordingEvent(RecordingEvent::Finished{*kept});
        self->adoptStoppedRecording(*kept);
        self->endRecordingAfter(failure, QStringLiteral("Wähle die Quelle erneut aus."),
                                QStringLiteral("Aufnahme wurde beendet"));
        co_return;
    }
    if (failure) {
        QCoro::Task<> ending = endFailedStop(self, capture, recordingToken, stopToken, failure);
        co_await std::move(ending);
        co_return;
    }
    self->adoptStoppedRecording(*document);
}

// Dropping the id ends this recording for isStopCurrent and for the progress task. The stop handle
// is still cleared, because its clean-up compares the stop id alone.
void EditorViewModel::adoptStoppedRecording(const AudioDocument& document)
{
    m_activeRecordingID.reset();
    assign(m_liveLevel, 0.0F, &EditorViewModel::liveLevelChanged);
    adoptRecording(document);
}

// Does nothing if another recording or stop has taken over. The session is cancelled only when the
// stop itself was cancelled.
QCoro::Task<> EditorViewModel::endFailedStop(QPointer<EditorViewModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                             QUuid recordingToken, QUuid stopToken, std::exception_ptr failure)
{
    const Currency alive(self);
    if (!alive.whileHolds(&EditorViewModel::isStopCurrent, recordingToken, stopToken)())
        co_return;
    if (isCancellation(failure)) {
        QCoro::Task<> cancelling = capture->cancel();
        co_await std::move(cancelling);
        if (!alive())
            co_return;
    }
    // Otherwise the session keeps or removes its file by its own rule.
    self->m_activeRecordingID.reset();
    self->endRecordingAfter(failure, QStringLiteral("Wähle die Quelle erneut aus."),
                            QStringLiteral("Aufnahme wurde beendet"));
}

// Shared ending for failed starts and stops. A cancellation is no error: it sends at most
// CancelRequested and shows no alert. Anything else becomes a Failed event with an alert.
void EditorViewModel::endRecordingAfter(std::exception_ptr failure, const QString& suggestion, const QString& title)
{
    if (isCancellation(failure)) {
        // A cancel that ran meanwhile may already have ended the recording.
        if (isRecordingActive())
            applyRecordingEvent(RecordingEvent::CancelRequested{});
        return;
    }
    applyRecordingEvent(RecordingEvent::Failed{errorDescription(failure), suggestion});
    presentError(failure, title);
}

// A stop already running is waited for and not undone, so its recording is still adopted.
// Otherwise the start task, the monitor and the session are all ended, and the function returns
// after the start task has finished.
QCoro::Task<> EditorViewModel::cancelRecording()
{
    if (const std::shared_ptr<SpawnedTask> running = m_recordingStopTask) {
        QCoro::Task<> joining = running->join();
        co_await std::move(joining);
        co_return;
    }
    const Currency current(this);
    // Kept here: the start task clears the field itself when it ends.
    const std::shared_ptr<SpawnedTask> start = m_recordingTask;
    if (start)
        start->cancel();
    if (m_progressTask)
        m_progressTask->cancel();
    m_progressTask.reset();
    const std::shared_ptr<AudioCaptureSession> capture = m_activeCapture;
    if (capture)
        assignAlways(m_activeCapture, nullptr, &EditorViewModel::activeCaptureChanged);
    // Dropped before the first await, so the start task finds itself outdated at its next check
    // and does not begin recording after all.
    m_activeRecordingID.reset();
    // The session is cancelled before the start task is joined, because that task may itself be
    // waiting for this session to start.
    if (capture) {
        QCoro::Task<> cancelling = capture->cancel();
        co_await std::move(cancelling);
        if (!current())
            co_return;
    }
    if (start) {
        QCoro::Task<> joining = start->join();
        co_await std::move(joining);
        if (!current())
            co_return;
    }
    // With the id gone, abandonStart returns without an event, so the state is still active and
    // the cancellation has to be sent from here.
    if (isRecordingActive())
        applyRecordingEvent(RecordingEvent::CancelRequested{});
    resetLiveValues();
}

// A recording that is still preparing gives null, as does one already stopping; only the recording
// state itself starts a task.
std::shared_ptr<SpawnedTask> EditorViewModel::stopRecordingForSystemEvent(QString message)
{
    if (!m_recordingState.is<RecordingState::Recording>())
        return nullptr;
    return spawn([self = QPointer<EditorViewModel>(this), message = std::move(message)](std::stop_token stop) {
        return runSystemEventStop(self, message, std::move(stop));
    });
}

std::shared_ptr<SpawnedTask> EditorViewModel::finishForSessionEnd(QString message)
{
    if (m_recordingState.is<RecordingState::Recording>())
        return stopRecordingForSystemEvent(std::move(message));
    // Held by value, since finishRecording clears the member when it ends. The copy in the task
    // keeps the handle valid until it has been joined.
    std::shared_ptr<SpawnedTask> runningStop = m_recordingStopTask;
    if (!runningStop && !isRecoverySaveWaiting())
        return nullptr;
    return spawn([self = QPointer<EditorViewModel>(this), runningStop](std::stop_token stop) {
        return runSessionEndSave(self, runningStop, std::move(stop));
    });
}

// After the join it checks again whether a save is waiting: the adoption may have scheduled one,
// or an earlier one may already have run.
QCoro::Task<> EditorViewModel::runSessionEndSave(QPointer<EditorViewModel> self, std::shared_ptr<SpawnedTask> runningStop,
                                                 std::stop_token stop)
{
    const Currency current(self);
    if (runningStop) {
        QCoro::Task<> joining = runningStop->join();
        co_await std::move(joining);
    }
    // The stop's own adoption may have scheduled the snapshot just now.
    if (!current() || !self->isRecoverySaveWaiting())
        co_return;
    QCoro::Task<bool> saving = self->saveRecoveryNow(stop);
    co_await std::move(saving);
}

QCoro::Task<> EditorViewModel::runSystemEventStop(QPointer<EditorViewModel> self, QString message, std::stop_token stop)
{
    const Currency current(self);
    if (!current())
        co_return;
    QCoro::Task<> stopping = self->stopRecording();
    co_await std::move(stopping);
    if (!current())
        co_return;
    // Only a recording that became the document was kept; otherwise the stop's
    // or the adoption's own alert stays.
    const bool adopted = self->isRecordingAdopted();
    QCoro::Task<bool> saving = self->saveRecoveryNow(stop);
    const bool saved = co_await std::move(saving);
    if (current() && saved && adopted)
        self->setAlert(EditorAlert::make(QStringLiteral("Aufnahme beendet"), message));
}

// Two orders are possible. If the recording still runs, it is stopped and the loss reported. If
// the stream ended first, the running stop is joined and the loss reported only if it is still
// open.
QCoro::Task<> EditorViewModel::handleInputDeviceDisconnected()
{
    const Currency current(this);
    if (!m_recordingState.is<RecordingState::Recording>()) {
        // The stream ended first and its stop runs: the list already told why.
        const std::shared_ptr<SpawnedTask> stop = m_recordingStopTask;
        if (!m_endedInputRecording || !stop)
            co_return;
        QCoro::Task<> joining = stop->join();
        co_await std::move(joining);
        // Checked again after the join, because checkEndedRecordingDevice may have reported the
        // loss meanwhile and must not be followed by a second report.
        if (current() && m_endedInputRecording && !hasActiveRecordingWork())
            reportInputDisconnected();
        co_return;
    }
    QCoro::Task<> stopping = stopRecording();
    co_await std::move(stopping);
    if (current())
        reportInputDisconnected();
}

// Clearing the note first marks the loss as reported. Without an adopted recording no alert is
// set, and one shown by the stop stays.
void EditorViewModel::reportInputDisconnected()
{
    m_endedInputRecording.reset();
    // Must be read before the Failed event, which takes the place of the completed state that
    // isRecordingAdopted looks for.
    const bool adopted = isRecordingAdopted();
    applyRecordingEvent(RecordingEvent::Failed{QStringLiteral("Das Audioeingabegerät wurde während der Aufnahme getrennt."),
                                               QStringLiteral("Schließe das Gerät erneut an und starte eine neue Aufnahme.")});
    if (adopted)
        setAlert(EditorAlert::make(QStringLiteral("Audioeingang getrennt"),
                                   QStringLiteral("Die Aufnahme wurde sicher beendet. Bereits aufgezeichnetes Material bleibt "
                                                  "erhalten.")));
}

// Decides from the device list whether a stream ended because its device vanished. If the stream
// ended at revision 7, a list still at 7 leaves the question open. At 8, a device that is missing
// or not alive is reported, and a living one clears the note.
void EditorViewModel::checkEndedRecordingDevice()
{
    // A list from before the end proves nothing.
    if (!m_endedInputRecording || m_endedInputRecording->listRevision == m_inputDeviceListRevision
        || hasActiveRecordingWork())
        return;
    const std::uint32_t id = m_endedInputRecording->deviceID;
    const auto found = std::find_if(m_inputDevices.begin(), m_inputDevices.end(),
                                    [id](const AudioInputDevice& device) { return device.id == id; });
    if (found == m_inputDevices.end() || !found->isAlive)
        reportInputDisconnected();
    else
        m_endedInputRecording.reset();
}

// A monitor left from before is cancelled first, so two of them never feed the live values at
// once.
void EditorViewModel::startRecordingProgressTask(std::shared_ptr<AudioCaptureSession> capture, QUuid token)
{
    if (m_progressTask)
        m_progressTask->cancel();
    m_progressTask = spawn([self = QPointer<EditorViewModel>(this), capture = std::move(capture), token](std::stop_token stop) {
        return monitorRecording(self, capture, token, std::move(stop));
    });
}

// Reads progress until the stream ends, the recording is superseded or a limit is reached. The
// session is held by the task itself, so it outlives m_activeCapture, which a stop empties.
QCoro::Task<> EditorViewModel::monitorRecording(QPointer<EditorViewModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                                QUuid token, std::stop_token stop)
{
    const Currency alive(self);
    const Currency current = Currency(self, stop).whileStored(&EditorViewModel::m_activeRecordingID, token);
    if (!alive())
        co_return;
    AsyncStream<CaptureProgress> updates = capture->progress();
    const bool fromInputDevice = capture->source().kind() == AudioSourceKind::inputDevice;
    while (true) {
        std::optional<CaptureProgress> progress;
        try {
            progress = co_await updates.next(stop);
        } catch (...) {
            // A capture that failed ends its stream; the stop below reports it.
        }
        if (!alive())
            co_return;
        // Reached both at the regular end of the stream and after an exception, since progress is
        // empty in either case.
        if (!progress)
            break;
        if (!current())
            co_return;
        self->showProgress(*progress);
        // stopRecording cancels the very task this runs in. That is harmless to the wait, which
        // joins the stop task and does not use this task's stop token.
        if (progress->elapsed >= stopThreshold) {
            QCoro::Task<> stopping = self->stopRecording();
            co_await std::move(stopping);
            co_return;
        }
        // NaN never reaches the spacing, so it never triggers a query.
        const bool granted = self->m_permissionStates.contains(PermissionKind::microphone)
            && self->m_permissionStates.at(PermissionKind::microphone) == PermissionState::granted;
        // With the last check at 4.0, a report at 5.9 gives 1.9 and is skipped, while one at 6.0
        // gives 2.0 and starts a query. System audio never gets here.
        if (fromInputDevice && granted && progress->elapsed - self->m_lastPermissionCheckElapsed >= permissionCheckSpacing) {
            QCoro::Task<bool> checking = recheckMicrophone(self, token, progress->elapsed, stop);
            if (!co_await std::move(checking))
                co_return;
        }
    }
    // If a stop or cancel from elsewhere ended the stream, m_activeCapture is already empty and
    // this block is skipped. Otherwise the stream ended by itself and the stop has to come from
    // here.
    if (self->m_recordingState.is<RecordingState::Recording>() && self->m_activeRecordingID == token && self->m_activeCapture) {
        // The stream of a device that was unplugged ends before the device
        // list says so: the list decides, whenever it comes.
        const AudioSource source = capture->source();
        // The revision is noted before the stop is awaited, so a list that arrives during the stop
        // already counts as newer.
        if (const auto* device = std::get_if<AudioSource::InputDevice>(&source.value))
            self->m_endedInputRecording = EndedInputRecording{device->device.id, self->m_inputDeviceListRevision};
        QCoro::Task<> stopping = self->stopRecording();
        co_await std::move(stopping);
        // The view model may have been destroyed during the stop; the QPointer is null then.
        if (self)
            self->checkEndedRecordingDevice();
    }
}

// Appends the new samples and keeps the latest ones. With 23,900 stored and 200 arriving there are
// 24,100, so the first 100 are erased and 24,000 remain.
void EditorViewModel::showProgress(const CaptureProgress& progress)
{
    assign(m_recordingElapsed, progress.elapsed, &EditorViewModel::recordingElapsedChanged);
    assign(m_liveLevel, progress.level, &EditorViewModel::liveLevelChanged);
    WaveformSamples samples = m_liveSamples;
    samples.insert(samples.end(), progress.waveformSamples.begin(), progress.waveformSamples.end());
    setLiveSamples(samples);
    if (samples.size() <= liveSampleLimit)
        return;
    samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(liveSampleLimit));
    setLiveSamples(std::move(samples));
}

// True lets the monitor go on. False ends it, either because the recording is no longer current or
// because the permission is gone and the recording was stopped here.
QCoro::Task<bool> EditorViewModel::recheckMicrophone(QPointer<EditorViewModel> self, QUuid token, double elapsed,
                                                     std::stop_token stop)
{
    const Currency alive(self);
    const Currency current = Currency(self, stop).whileStored(&EditorViewModel::m_activeRecordingID, token);
    const std::shared_ptr<PermissionProviding> permissions = self->m_permissions;
    // Noted before the query is awaited, so the spacing runs from the report that caused it and
    // not from the answer.
    self->m_lastPermissionCheckElapsed = elapsed;
    QCoro::Task<PermissionState> reading = permissions->status(PermissionKind::microphone);
    const PermissionState status = co_await std::move(reading);
    if (!current())
        co_return false;
    if (status == PermissionState::granted)
        co_return true;
    PermissionStates states = self->m_permissionStates;
    states.insert_or_assign(PermissionKind::microphone, status);
    self->assign(self->m_permissionStates, std::move(states), &EditorViewModel::permissionStatesChanged);
    // A stop and not a cancel, so what was recorded up to now can still be adopted.
    QCoro::Task<> stopping = self->stopRecording();
    co_await std::move(stopping);
    // current no longer holds at this point, since the stop has cancelled this task and normally
    // dropped the id. The alert needs only the view model.
    if (alive())
        self->setAlert(EditorAlert::make(QStringLiteral("Freigabe entzogen"), microphoneAccessMessage()));
    co_return false;
}

} // namespace belvane
