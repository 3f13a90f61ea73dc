/*
 * Carries a recording from its start to an adopted document in coroutine tasks that share this
 * part's state. startRecording spawns the start, a successful start spawns the monitor, and the
 * monitor or a caller enters stopRecording, whose task hands the document to the context.
 * Identifiers stored in the part tell a resumed task whether its recording or stop is still the
 * current one. The static coroutines hold the part through a QPointer, since it can be destroyed
 * while they are suspended. Stop, cancel and abandonStart clear m_activeCapture before they await
 * the session, so two of them don't end the same one.
 */
#include "BelvaneApp/viewmodel/RecordingModel.h"

#include "BelvaneApp/viewmodel/AttemptStep.h"
#include "BelvaneApp/viewmodel/DevicesModel.h"
#include "BelvaneApp/viewmodel/EditorContext.h"
#include "BelvaneApp/viewmodel/ErrorText.h"
#include "BelvaneApp/viewmodel/GuardedStep.h"
#include "BelvaneApp/viewmodel/PreviewModel.h"
#include "BelvaneApp/viewmodel/ProjectModel.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/InterruptedRecording.h"

#include <QDateTime>

#include <functional>
#include <utility>

namespace belvane {

namespace {

constexpr double maximumRecordingDuration = RecordingSession::longestDuration;
// Upper bound of the samples kept for the live waveform; showProgress drops the oldest ones beyond
// it.
constexpr std::size_t liveSampleLimit = 24000;
// Just before the limit, so that the editor stops the recording itself.
constexpr double stopThreshold = maximumRecordingDuration - 0.01;
// Measured in recorded seconds as the progress reports them, not in wall-clock time.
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
    // The action must be callable and must not throw: it runs in a destructor, where an escaping
    // exception ends the program.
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

// The four models are kept as references and must outlive this part; the two services are shared.
RecordingModel::RecordingModel(ProjectModel& project, EditorContext& context, PreviewModel& preview, DevicesModel& devices,
                               std::shared_ptr<PermissionProviding> permissions,
                               std::shared_ptr<AudioCaptureSessionCreating> factory, QObject* parent)
    : ModelPart(parent)
    , m_project(project)
    , m_context(context)
    , m_preview(preview)
    , m_devices(devices)
    , m_permissions(std::move(permissions))
    , m_factory(std::move(factory))
{
    connect(&devices, &DevicesModel::listApplied, this, &RecordingModel::followDeviceList);
}

RecordingModel::~RecordingModel()
{
    // Suspended tasks wake later through the event loop, find the part gone
    // and end; nothing here waits for them.
    for (const auto* task : {&m_progressTask, &m_recordingTask, &m_recordingStopTask}) {
        if (*task)
            (*task)->cancel();
    }
}

// Covers the phases in which a start or stop is being worked on. A running recording is active but
// not in transition.
bool RecordingModel::isRecordingInTransition() const
{
    return m_recordingState.is<RecordingState::RequestingPermission>() || m_recordingState.is<RecordingState::Preparing>()
        || m_recordingState.is<RecordingState::Stopping>();
}

void RecordingModel::setContentAuthorized(bool authorized)
{
    assign(m_isContentAuthorized, authorized, &RecordingModel::isContentAuthorizedChanged);
}

void RecordingModel::setLiveSamples(WaveformSamples samples)
{
    assign(m_liveSamples, std::move(samples), &RecordingModel::liveSamplesChanged);
    // Runs on every call, even when the new samples equal the old ones.
    m_project.advanceWaveformRevision();
}

void RecordingModel::setActiveCapture(std::shared_ptr<AudioCaptureSession> capture)
{
    assignAlways(m_activeCapture, std::move(capture), &RecordingModel::activeCaptureChanged);
}

void RecordingModel::applyRecordingEvent(const RecordingEvent& event)
{
    // The event is handled on a copy, and the machine is stored before the state, so a slot on
    // recordingStateChanged already finds the machine that produced that state.
    RecordingStateMachine machine = m_stateMachine;
    RecordingState state = machine.handle(event);
    assignAlways(m_stateMachine, std::move(machine), &RecordingModel::stateMachineChanged);
    assign(m_recordingState, std::move(state), &RecordingModel::recordingStateChanged);
}

void RecordingModel::resetLiveValues()
{
    assign(m_recordingElapsed, 0.0, &RecordingModel::recordingElapsedChanged);
    assign(m_liveLevel, 0.0F, &RecordingModel::liveLevelChanged);
    setLiveSamples({});
}

// Compares document ids and needs the Completed state, so a later event that leaves this state
// turns the answer to false even though the document stays open.
bool RecordingModel::isRecordingAdopted() const
{
    const auto* completed = std::get_if<RecordingState::Completed>(&m_recordingState.value);
    const std::optional<AudioDocument>& document = m_project.document();
    return completed && document && document->id() == completed->result.document.id();
}

void RecordingModel::startRecording(AudioSource source)
{
    if (hasRecordingTask())
        return;
    if (!m_context.admits(ProjectOperation::startRecording))
        return;
    // One token goes into two fields with different lifetimes. m_activeRecordingID is cleared as
    // soon as the recording is given up or finished; m_recordingStartID stays until the start task
    // ends, so that the task can still recognise its own handle.
    const QUuid token = QUuid::createUuid();
    m_activeRecordingID = token;
    m_recordingStartID = token;
    // A new start drops the open question whether the previous recording's device went away.
    m_endedInputRecording.reset();
    // Minus infinity makes the first check due at once: 0.1 minus minus infinity is infinite and
    // exceeds the 2.0 spacing.
    m_lastPermissionCheckElapsed = -std::numeric_limits<double>::infinity();
    resetLiveValues();
    m_recordingTask = spawn([self = QPointer<RecordingModel>(this), source = std::move(source), token](std::stop_token stop) {
        return prepareRecording(self, source, token, std::move(stop));
    });
}

// Wraps startCapture so that whatever it throws ends in abandonStart. The arguments are taken by
// value because the coroutine's frame must own them after startRecording has returned.
QCoro::Task<> RecordingModel::prepareRecording(QPointer<RecordingModel> self, AudioSource source, QUuid token,
                                               std::stop_token stop)
{
    // A start task that ends late must not clear the handle of a newer one.
    const ScopeExit clearHandle([self, token] {
        if (self && self->m_recordingStartID == token) {
            self->m_recordingTask.reset();
            self->m_recordingStartID.reset();
        }
    });
    const Currency current = Currency(self, stop).whileStored(&RecordingModel::m_activeRecordingID, token);
    if (!current())
        co_return;
    BELVANE_STEP(current, self->m_preview.stopPreview());
    // Stopping the preview can suspend, so the state is read again before the start touches it.
    if (self->isRecordingActive())
        co_return;

    std::exception_ptr failure;
    // A failure is collected here instead of being caught, because co_await is not allowed inside
    // a catch handler and abandonStart has to be awaited.
    QCoro::Task<> starting = attempt(startCapture(self, std::move(source), token, stop), failure);
    co_await std::move(starting);
    if (!failure)
        co_return;
    QCoro::Task<> abandoning = abandonStart(self, token, failure);
    co_await std::move(abandoning);
}

// Throws what fails, a cancellation included; returns quietly when the
// recording was given up meanwhile.
QCoro::Task<> RecordingModel::startCapture(QPointer<RecordingModel> self, AudioSource source, QUuid token,
                                           std::stop_token stop)
{
    // A stop here is a failure of the start: it throws, and the start is abandoned.
    const Currency alive(self, stop, Currency::OnStop::throwCancelled);
    // Two tests for two needs: `current` also ends the start when its token was replaced, while
    // `alive` lets it go on far enough to cancel a session it has just received.
    const Currency current = alive.whileStored(&RecordingModel::m_activeRecordingID, token);
    // Copies in the coroutine's frame keep both services alive across the suspensions, even if the
    // part is destroyed meanwhile.
    const std::shared_ptr<PermissionProviding> permissions = self->m_permissions;
    const std::shared_ptr<AudioCaptureSessionCreating> factory = self->m_factory;
    self->applyRecordingEvent(RecordingEvent::StartRequested{source});
    // System audio skips this block and goes straight to PermissionGranted.
    if (source.kind() == AudioSourceKind::inputDevice) {
        PermissionState status = PermissionState::notDetermined;
        BELVANE_STEP(current, into(status, permissions->status(PermissionKind::microphone)));
        // The user is asked only while no decision exists; an earlier refusal goes directly to the
        // denied branch.
        if (status == PermissionState::notDetermined)
            BELVANE_STEP(current, into(status, permissions->request(PermissionKind::microphone)));
        self->m_devices.setPermissionState(PermissionKind::microphone, status);
        if (status != PermissionState::granted) {
            self->applyRecordingEvent(RecordingEvent::PermissionDenied{microphoneAccessMessage()});
            // A refusal returns without throwing, so abandonStart does not run and the identifier
            // has to be cleared here.
            self->m_activeRecordingID.reset();
            self->m_context.setAlert(EditorAlert::make(QStringLiteral("Freigabe erforderlich"), microphoneAccessMessage()));
            co_return;
        }
    }
    if (!current())
        co_return;
    self->applyRecordingEvent(RecordingEvent::PermissionGranted{});

    std::shared_ptr<AudioCaptureSession> capture;
    // Not yet accepted: a session that never started holds no recording and is
    // released without a cancel.
    BELVANE_STEP(alive, into(capture, factory->makeSession(source, maximumRecordingDuration)));
    // The step above tested only `alive`. A start given up while the session was being made
    // arrives here and cancels it, since no field refers to it yet.
    if (!current()) {
        QCoro::Task<> cancelling = capture->cancel();
        co_await std::move(cancelling);
        co_return;
    }
    // Stored before start() is awaited, so that a cancel, a stop or abandonStart can find the
    // session while it is still starting.
    self->setActiveCapture(capture);

    BELVANE_STEP(alive, capture->start(stop));
    // The recording may have been stopped or given up during start(); without this test it would
    // be announced as prepared after its end.
    if (!current()) {
        QCoro::Task<> cancelling = capture->cancel();
        co_await std::move(cancelling);
        co_return;
    }
    self->applyRecordingEvent(
        RecordingEvent::Prepared{RecordingSession(token, source, QDateTime::currentDateTimeUtc(), maximumRecordingDuration)});
    self->resetLiveValues();
    self->m_lastPermissionCheckElapsed = -std::numeric_limits<double>::infinity();
    // Comes after the Prepared event, because at the end of the stream the monitor stops the
    // recording only if it finds the state Recording.
    self->startRecordingProgressTask(capture, token);
}

// Cleans up after a start that threw. If the token is no longer stored, someone else has already
// ended the recording and there is nothing left to do.
QCoro::Task<> RecordingModel::abandonStart(QPointer<RecordingModel> self, QUuid token, std::exception_ptr failure)
{
    const Currency alive(self);
    if (!alive.whileStored(&RecordingModel::m_activeRecordingID, token)())
        co_return;
    // The session is moved out of the field and the identifier cleared before the await, so a
    // cancel that arrives meanwhile does not take the same session again.
    const std::shared_ptr<AudioCaptureSession> taken = self->m_activeCapture;
    if (taken)
        self->setActiveCapture(nullptr);
    self->m_activeRecordingID.reset();
    // Tests `alive`, not the token: the identifier was cleared just above and would no longer
    // match.
    if (taken)
        BELVANE_STEP(alive, taken->cancel());
    self->endRecordingAfter(failure, QStringLiteral("Prüfe die Quelle und die Datenschutzfreigaben."),
                            QStringLiteral("Aufnahme konnte nicht gestartet werden"));
}

QCoro::Task<> RecordingModel::stopRecording()
{
    // A second stop waits for the first; the local handle outlives the field,
    // which the stop task clears itself.
    if (const std::shared_ptr<SpawnedTask> running = m_recordingStopTask) {
        QCoro::Task<> joining = running->join();
        co_await std::move(joining);
        co_return;
    }
    const std::shared_ptr<AudioCaptureSession> capture = m_activeCapture;
    // Without a session there is nothing to stop. This also holds for a start that is still
    // waiting for its permission.
    if (!capture || !m_activeRecordingID)
        co_return;
    const QUuid recordingToken = *m_activeRecordingID;
    const QUuid stopToken = QUuid::createUuid();
    // Set before the task is spawned, because finishRecording compares it in isStopCurrent.
    m_activeStopID = stopToken;
    // This can be the task that is calling: monitorRecording awaits stopRecording itself. Code
    // that follows such an await must not depend on the monitor's stop token.
    if (m_progressTask)
        m_progressTask->cancel();
    m_progressTask.reset();
    setActiveCapture(nullptr);
    // A session stopped while it is still being prepared gets no StopRequested event.
    if (m_recordingState.is<RecordingState::Recording>())
        applyRecordingEvent(RecordingEvent::StopRequested{});
    // The stop is a task of its own, so that several callers can join it.
    const std::shared_ptr<SpawnedTask> task
        = spawn([self = QPointer<RecordingModel>(this), capture, recordingToken, stopToken](std::stop_token stop) {
              return finishRecording(self, capture, recordingToken, stopToken, std::move(stop));
          });
    m_recordingStopTask = task;
    QCoro::Task<> joining = task->join();
    co_await std::move(joining);
}

// Both identifiers must match. An empty optional equals no token, so a cleared field makes the
// stop obsolete.
bool RecordingModel::isStopCurrent(const QUuid& recordingToken, const QUuid& stopToken) const
{
    return m_activeRecordingID == recordingToken && m_activeStopID == stopToken;
}

// Ends in one of three ways: a complete document is adopted, the kept part of an interrupted
// recording is adopted and then reported as failed, or endFailedStop handles a failure that left
// nothing.
QCoro::Task<> RecordingModel::finishRecording(QPointer<RecordingModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                              QUuid recordingToken, QUuid stopToken, std::stop_token stop)
{
    const ScopeExit clearHandle([self, stopToken] {
        if (self && self->m_activeStopID == stopToken) {
            self->m_recordingStopTask.reset();
            self->m_activeStopID.reset();
        }
    });
    // Ignores the stop token, so the code after the try block still runs to settle a cancelled
    // stop.
    const Currency alive(self);
    // Superseded: the file stays for the next start's clean-up.
    const Currency current = Currency(self, stop, Currency::OnStop::throwCancelled)
                                 .whileHolds(&RecordingModel::isStopCurrent, recordingToken, stopToken);
    std::optional<AudioDocument> document;
    std::optional<AudioDocument> kept;
    // The handlers only note what happened; the awaits that follow from it are not allowed inside
    // a catch block.
    std::exception_ptr failure;
    try {
        BELVANE_STEP(current, into(document, capture->stop()));
        self->applyRecordingEvent(RecordingEvent::Finished{*document});
    } catch (const InterruptedRecording& interrupted) {
        failure = std::current_exception();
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
        // The order matters: Finished and the adoption come first, then endRecordingAfter applies
        // the failure on top.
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

// Clears the identifier before the context adopts the document. Elapsed time and live samples keep
// their last values; only the level returns to zero.
void RecordingModel::adoptStoppedRecording(const AudioDocument& document)
{
    m_activeRecordingID.reset();
    assign(m_liveLevel, 0.0F, &RecordingModel::liveLevelChanged);
    m_context.adoptRecording(document);
}

QCoro::Task<> RecordingModel::endFailedStop(QPointer<RecordingModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                            QUuid recordingToken, QUuid stopToken, std::exception_ptr failure)
{
    const Currency alive(self);
    // The stop may have been superseded while the session was stopping; a newer recording's state
    // must not be marked as failed.
    if (!alive.whileHolds(&RecordingModel::isStopCurrent, recordingToken, stopToken)())
        co_return;
    // A cancelled stop leaves the session unfinished, so it is cancelled explicitly.
    if (isCancellation(failure))
        BELVANE_STEP(alive, capture->cancel());
    // Otherwise the session keeps or removes its file by its own rule.
    self->m_activeRecordingID.reset();
    self->endRecordingAfter(failure, QStringLiteral("Wähle die Quelle erneut aus."),
                            QStringLiteral("Aufnahme wurde beendet"));
}

// The suggestion travels with the Failed event into the recording state, the title goes to the
// alert.
void RecordingModel::endRecordingAfter(std::exception_ptr failure, const QString& suggestion, const QString& title)
{
    if (isCancellation(failure)) {
        // A cancel that ran meanwhile may already have ended the recording.
        if (isRecordingActive())
            applyRecordingEvent(RecordingEvent::CancelRequested{});
        return;
    }
    applyRecordingEvent(RecordingEvent::Failed{errorDescription(failure), suggestion});
    m_context.presentError(failure, title);
}

QCoro::Task<> RecordingModel::cancelRecording()
{
    // A stop under way is awaited, not interrupted, and its recording is kept if it succeeds.
    if (const std::shared_ptr<SpawnedTask> running = m_recordingStopTask) {
        QCoro::Task<> joining = running->join();
        co_await std::move(joining);
        co_return;
    }
    const Currency current(this);
    // Kept here: the start task clears the field itself when it ends.
    const std::shared_ptr<SpawnedTask> start = m_recordingTask;
    // Only requests the end of the start; it is awaited further down, after the session has been
    // cancelled.
    if (start)
        start->cancel();
    if (m_progressTask)
        m_progressTask->cancel();
    m_progressTask.reset();
    const std::shared_ptr<AudioCaptureSession> capture = m_activeCapture;
    if (capture)
        setActiveCapture(nullptr);
    // Cleared before the first await. The cancelled start then fails its token test in
    // abandonStart and leaves the final event to this method.
    m_activeRecordingID.reset();
    if (capture)
        BELVANE_STEP(current, capture->cancel());
    // Waits until the start has unwound, so that none of its writes can follow the reset below.
    if (start)
        BELVANE_STEP(current, start->join());
    if (isRecordingActive())
        applyRecordingEvent(RecordingEvent::CancelRequested{});
    resetLiveValues();
}

void RecordingModel::followDeviceList()
{
    // Runs first because it concerns a recording that has already ended, for which no active
    // session exists any more.
    checkEndedRecordingDevice();
    if (!m_activeCapture)
        return;
    // Kept in a local, because `recorded` points into it.
    const AudioSource source = m_activeCapture->source();
    const auto* recorded = std::get_if<AudioSource::InputDevice>(&source.value);
    if (!recorded)
        return;
    const AudioInputDevice* listed = m_devices.device(recorded->device.id);
    // A device counts as lost when it is missing from the list or listed as not alive.
    if (listed && listed->isAlive)
        return;
    // One task per such list; the first one that finds the recording running ends it.
    spawn([self = QPointer<RecordingModel>(this)](std::stop_token) {
        return runStep(self, &RecordingModel::handleInputDeviceDisconnected);
    });
}

// Ends a recording whose device disappeared. Of several tasks spawned for successive lists, the
// first finds Recording and stops it; a later one finds another state and returns unless the
// stream had ended by itself.
QCoro::Task<> RecordingModel::handleInputDeviceDisconnected()
{
    const Currency current(this);
    if (!m_recordingState.is<RecordingState::Recording>()) {
        // The stream ended first and its stop runs: the list already told why.
        const std::shared_ptr<SpawnedTask> stop = m_recordingStopTask;
        if (!m_endedInputRecording || !stop)
            co_return;
        BELVANE_STEP(current, stop->join());
        // Tested again after the wait: checkEndedRecordingDevice may have answered the question
        // meanwhile, and a second report would repeat the event.
        if (m_endedInputRecording && !hasActiveRecordingWork())
            reportInputDisconnected();
        co_return;
    }
    BELVANE_STEP(current, stopRecording());
    reportInputDisconnected();
}

void RecordingModel::reportInputDisconnected()
{
    m_endedInputRecording.reset();
    // Read before the Failed event, since isRecordingAdopted needs the state Completed.
    const bool adopted = isRecordingAdopted();
    applyRecordingEvent(RecordingEvent::Failed{QStringLiteral("Das Audioeingabegerät wurde während der Aufnahme getrennt."),
                                               QStringLiteral("Schließe das Gerät erneut an und starte eine neue Aufnahme.")});
    // The text promises that the material is kept, so it appears only if the recording became the
    // open document.
    if (adopted)
        m_context.setAlert(EditorAlert::make(QStringLiteral("Audioeingang getrennt"),
                                             QStringLiteral("Die Aufnahme wurde sicher beendet. Bereits aufgezeichnetes "
                                                            "Material bleibt erhalten.")));
}

// Suppose the stream ended under list revision 7. A call at 7 leaves the question open; at 8, a
// missing or dead device is reported and a living one closes the question. While recording work is
// still running the question stays open as well, and the monitor asks again after its stop.
void RecordingModel::checkEndedRecordingDevice()
{
    // A list from before the end proves nothing.
    if (!m_endedInputRecording || m_endedInputRecording->listRevision == m_devices.listRevision()
        || hasActiveRecordingWork())
        return;
    const AudioInputDevice* found = m_devices.device(m_endedInputRecording->deviceID);
    if (!found || !found->isAlive)
        reportInputDisconnected();
    else
        m_endedInputRecording.reset();
}

void RecordingModel::startRecordingProgressTask(std::shared_ptr<AudioCaptureSession> capture, QUuid token)
{
    if (m_progressTask)
        m_progressTask->cancel();
    // The task shares ownership of the session, which therefore lives at least until the monitor
    // ends.
    m_progressTask = spawn([self = QPointer<RecordingModel>(this), capture = std::move(capture), token](std::stop_token stop) {
        return monitorRecording(self, capture, token, std::move(stop));
    });
}

QCoro::Task<> RecordingModel::monitorRecording(QPointer<RecordingModel> self, std::shared_ptr<AudioCaptureSession> capture,
                                               QUuid token, std::stop_token stop)
{
    const Currency alive(self);
    const Currency current = Currency(self, stop).whileStored(&RecordingModel::m_activeRecordingID, token);
    if (!alive())
        co_return;
    AsyncStream<CaptureProgress> updates = capture->progress();
    const bool fromInputDevice = capture->source().kind() == AudioSourceKind::inputDevice;
    while (true) {
        // Declared inside the loop, so it is empty when next() throws and a failed stream leaves
        // the loop like a finished one.
        std::optional<CaptureProgress> progress;
        try {
            progress = co_await updates.next(stop);
        } catch (...) {
            // A capture that failed ends its stream; the stop below reports it.
        }
        if (!alive())
            co_return;
        if (!progress)
            break;
        if (!current())
            co_return;
        self->showProgress(*progress);
        // Reaching the threshold is an ordinary stop: the recording is finished and adopted.
        if (progress->elapsed >= stopThreshold) {
            QCoro::Task<> stopping = self->stopRecording();
            co_await std::move(stopping);
            co_return;
        }
        // NaN never reaches the spacing, so it never triggers a query.
        const PermissionStates& states = self->m_devices.permissionStates();
        // A permission without an entry counts as not granted and is not queried here.
        const bool granted = states.contains(PermissionKind::microphone)
            && states.at(PermissionKind::microphone) == PermissionState::granted;
        // Checked at 0.1 s, the permission is next queried with the first progress at 2.1 s or
        // later; system audio is not checked.
        if (fromInputDevice && granted && progress->elapsed - self->m_lastPermissionCheckElapsed >= permissionCheckSpacing) {
            QCoro::Task<bool> checking = recheckMicrophone(self, token, progress->elapsed, stop);
            if (!co_await std::move(checking))
                co_return;
        }
    }
    // The stream also ends when somebody else stops or cancels. They have then taken
    // m_activeCapture, so the monitor does not start a second stop.
    if (self->m_recordingState.is<RecordingState::Recording>() && self->m_activeRecordingID == token && self->m_activeCapture) {
        // The stream of a device that was unplugged ends before the device
        // list says so: the list decides, whenever it comes.
        const AudioSource source = capture->source();
        // The revision is noted before the stop, so a list that arrives while the stop runs
        // already counts as a later one.
        if (const auto* device = std::get_if<AudioSource::InputDevice>(&source.value))
            self->m_endedInputRecording = EndedInputRecording{device->device.id, self->m_devices.listRevision()};
        QCoro::Task<> stopping = self->stopRecording();
        co_await std::move(stopping);
        // A list that came during the stop could not be judged then, because the stop task was
        // still active. The part may also be gone after the await.
        if (self)
            self->checkEndedRecordingDevice();
    }
}

void RecordingModel::showProgress(const CaptureProgress& progress)
{
    assign(m_recordingElapsed, progress.elapsed, &RecordingModel::recordingElapsedChanged);
    assign(m_liveLevel, progress.level, &RecordingModel::liveLevelChanged);
    WaveformSamples samples = m_liveSamples;
    samples.insert(samples.end(), progress.waveformSamples.begin(), progress.waveformSamples.end());
    // Passes a copy, so `samples` is still complete for the trimming below. Beyond the limit the
    // samples are therefore set twice for one progress.
    setLiveSamples(samples);
    if (samples.size() <= liveSampleLimit)
        return;
    // Keeps the newest samples: 23,900 held plus 300 new make 24,200, and the first 200 are
    // erased.
    samples.erase(samples.begin(), samples.end() - static_cast<std::ptrdiff_t>(liveSampleLimit));
    setLiveSamples(std::move(samples));
}

QCoro::Task<bool> RecordingModel::recheckMicrophone(QPointer<RecordingModel> self, QUuid token, double elapsed,
                                                    std::stop_token stop)
{
    const Currency alive(self);
    const Currency current = Currency(self, stop).whileStored(&RecordingModel::m_activeRecordingID, token);
    const std::shared_ptr<PermissionProviding> permissions = self->m_permissions;
    // Noted before the query suspends, so the spacing counts from the progress that triggered it.
    self->m_lastPermissionCheckElapsed = elapsed;
    PermissionState status = PermissionState::notDetermined;
    // A recording that is no longer current returns false, which ends the monitor.
    BELVANE_STEP(current, into(status, permissions->status(PermissionKind::microphone)), false);
    if (status == PermissionState::granted)
        co_return true;
    self->m_devices.setPermissionState(PermissionKind::microphone, status);
    QCoro::Task<> stopping = self->stopRecording();
    co_await std::move(stopping);
    // Tests `alive`, because stopRecording has cancelled the monitor and the stop has cleared the
    // identifier; a test of `current` would lose the alert.
    if (alive())
        self->m_context.setAlert(EditorAlert::make(QStringLiteral("Freigabe entzogen"), microphoneAccessMessage()));
    co_return false;
}

} // namespace belvane
