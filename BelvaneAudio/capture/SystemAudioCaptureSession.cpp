/*
 * Records one output's sound, from the picker's choice to a finished document. The constructor
 * fixes the file path and makes the sink; start() asks the picker, then starts a stream that
 * delivers into that sink; stop() ends the stream before the sink finishes the file. start(),
 * stop() and cancel() each copy the shared State before waiting, so an operation under way keeps
 * it alive if the session goes. Other calls can run during those waits, so start() looks at the
 * flags in State again after them. Blocking stream calls go through the State's executor.
 */
#include "BelvaneAudio/capture/SystemAudioCaptureSession.h"

#include <QFileInfo>

#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/capture/MonitorCaptureStream.h"
#include "BelvaneAudio/soundserver/PulseConnection.h"
#include "BelvaneAudio/capture/RecordingName.h"
#include "BelvaneAudio/storage/SafePath.h"
#include "BelvaneAudio/capture/MonitorAudioSink.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"
#include "BelvaneCore/concurrency/Spawn.h"
#include "BelvaneCore/domain/InterruptedRecording.h"
#include "BelvaneCore/domain/RecordingSession.h"

#include <QFile>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <utility>

namespace belvane {

namespace {

using namespace std::chrono_literals;
using audio::MonitorCaptureStream;
using audio::recordingDisplayName;
using audio::MonitorAudioResult;
using audio::MonitorAudioSink;

// How long the sound server may take to start or stop the stream.
constexpr auto kStreamTimeout = 5s;

// Filled by the spawned picker task and read by start() after the join. The task catches the
// picker's error and leaves it here, so start() can tidy up before throwing it.
struct PickerOutcome {
    std::optional<SystemAudioTarget> target;
    std::exception_ptr error;
};

} // namespace

// The running or finished stop, shared by every stop() call.
struct StopOutcome {
    std::shared_ptr<SpawnedTask> task;
    // The task body sets either this or the error; stop() checks the error first.
    std::optional<AudioDocument> document;
    std::exception_ptr error;
};

struct SystemAudioCaptureSession::State {
    double maximumDuration = RecordingSession::longestDuration;
    QString outputURL;
    QString recordings;
    std::shared_ptr<OutputPicking> picker;
    std::string server;
    // Declared before the stream, which delivers into it, so it is destroyed after it.
    std::shared_ptr<MonitorAudioSink> sink;
    // Engaged until the first progress() call takes it.
    std::optional<AsyncStream<CaptureProgress>> progress;
    // Null before a stream is made and once stop(), cancel() or a failed start() has taken it out.
    std::shared_ptr<MonitorCaptureStream> stream;
    // Set only while start() waits for the picker, so that cancel() can reach the choice.
    std::shared_ptr<SpawnedTask> pickerTask;
    // Made by the first successful entry into stop() and cleared again by cancel().
    std::shared_ptr<StopOutcome> stopTask;
    bool isStarting = false;
    bool started = false;
    // Once true it stays true: a session that recorded or was cancelled cannot start again.
    bool sessionConsumed = false;
    // Destroyed first: it waits for its jobs, which then let go of the stream.
    SerialExecutor executor;

    void removeRecording() const
    {
        // The path is checked again right before deleting. If the check throws, nothing is removed
        // and no error leaves here.
        try {
            SafePath::assertDescendant(outputURL, recordings);
        } catch (...) {
            return;
        }
        QFile::remove(outputURL);
    }

    // For a failed start() and for cancel(), where the recording is dropped anyway;
    // finishRecording() stops the stream itself because a failure matters there. The executor
    // belongs to this State, so the caller must hold its shared_ptr until the wait ends.
    QCoro::Task<> stopStream(std::shared_ptr<MonitorCaptureStream> running)
    {
        auto stopping = [running] {
            try {
                running->stop(kStreamTimeout);
            } catch (...) {
                // Only asked to stop; the outcome does not matter here.
            }
        };
        co_await executor.run(std::move(stopping));
    }

    // The stop: the stream first, then the writer, then the document.
    static QCoro::Task<AudioDocument> finishRecording(std::shared_ptr<State> state,
                                                      std::shared_ptr<MonitorCaptureStream> stream,
                                                      std::stop_token stop);
};

SystemAudioCaptureSession::SystemAudioCaptureSession(double maximumDuration, const AppDirectories& directories,
                                                     std::shared_ptr<OutputPicking> picker,
                                                     std::string server, std::function<void()> beforeEachWrite)
    : m_state(std::make_shared<State>())
{
    // The limited value, not the argument, is also what the sink gets below.
    m_state->maximumDuration = RecordingSession::limitedDuration(maximumDuration);
    m_state->recordings = directories.recordings();
    m_state->outputURL = directories.newRecordingURL(QStringLiteral("system"), QStringLiteral("caf"));
    SafePath::assertDescendant(m_state->outputURL, m_state->recordings);
    m_state->picker = std::move(picker);
    m_state->server = std::move(server);
    m_state->sink
        = std::make_shared<MonitorAudioSink>(m_state->outputURL, m_state->maximumDuration, std::move(beforeEachWrite));
    m_state->progress.emplace(m_state->sink->takeProgress());
}

SystemAudioCaptureSession::~SystemAudioCaptureSession() = default;

double SystemAudioCaptureSession::maximumDuration() const
{
    return m_state->maximumDuration;
}

const QString& SystemAudioCaptureSession::outputURL() const
{
    return m_state->outputURL;
}

bool SystemAudioCaptureSession::hasLostAudio() const
{
    return m_state->sink->hasLostAudio();
}

QString SystemAudioCaptureSession::recordingFileName() const
{
    return QFileInfo(m_state->outputURL).fileName();
}

AudioSource SystemAudioCaptureSession::source() const
{
    return AudioSource::systemAudio();
}

AsyncStream<CaptureProgress> SystemAudioCaptureSession::progress()
{
    // The sink's stream can be handed out only once. Later calls get a new stream that is not tied
    // to the sink.
    if (!m_state->progress)
        return AsyncStream<CaptureProgress>::make().first;
    AsyncStream<CaptureProgress> stream = std::move(*m_state->progress);
    // Moving out of the value leaves the optional engaged; without the reset a second call would
    // hand out the moved-from stream.
    m_state->progress.reset();
    return stream;
}

QCoro::Task<> SystemAudioCaptureSession::start(std::stop_token stop)
{
    const std::shared_ptr<State> state = m_state;
    // isStarting keeps a second start() out during the waits below, before started is set.
    if (state->started || state->isStarting || state->sessionConsumed)
        throw CaptureError::alreadyRunning();
    state->isStarting = true;

    const auto choice = std::make_shared<PickerOutcome>();
    auto choose = [picker = state->picker, choice](std::stop_token token) -> QCoro::Task<> {
        try {
            choice->target = co_await picker->chooseOutput(token);
        } catch (...) {
            choice->error = std::current_exception();
        }
    };
    // The choice runs as a task of its own so that cancel() can end it through state->pickerTask
    // as well as the caller through its stop token.
    const std::shared_ptr<SpawnedTask> pickerTask = spawn(std::move(choose));
    state->pickerTask = pickerTask;
    {
        // Passes the caller's stop on to the picker. If the stop was already requested, the
        // callback runs right here in its constructor; the block removes it once the picker is
        // done.
        const std::stop_callback forward(stop, [pickerTask] { pickerTask->cancel(); });
        co_await pickerTask->join();
    }
    state->pickerTask = nullptr;
    // A stop or cancel() wins even when the picker delivered a target. No stream exists yet, so
    // only isStarting has to be undone.
    if (choice->error || stop.stop_requested() || state->sessionConsumed) {
        // The session may be started again unless cancel() came.
        state->isStarting = false;
        if (choice->error)
            std::rethrow_exception(choice->error);
        throw Cancelled{};
    }

    std::exception_ptr failure;
    std::shared_ptr<MonitorCaptureStream> stream;
    try {
        stream = std::make_shared<MonitorCaptureStream>(*choice->target, *state->sink, state->server);
    } catch (const audio::PulseError& error) {
        state->isStarting = false;
        // sessionConsumed is still false here, so start() may be tried again after this error.
        throw CaptureError::soundServer(error.code());
    }
    // Stored before the wait below, so that a cancel() arriving during it finds the stream.
    state->stream = stream;
    auto starting = [stream] { stream->start(kStreamTimeout); };
    try {
        co_await state->executor.run(std::move(starting));
    } catch (...) {
        // Kept instead of handled here, because the cleanup has to wait and co_await is not
        // allowed inside a catch block.
        failure = std::current_exception();
    }
    // The stream may have started although a stop or cancel() came during the wait; that counts as
    // a failure and is cleaned up below.
    if (!failure && (stop.stop_requested() || state->sessionConsumed))
        failure = std::make_exception_ptr(Cancelled{});
    if (!failure) {
        state->started = true;
        state->sessionConsumed = true;
        state->isStarting = false;
        co_return;
    }

    // The stream was made: the session is used up, and anything written goes.
    if (state->stream == stream)
        state->stream = nullptr;
    state->sessionConsumed = true;
    // The stream goes first because it delivers into the sink. isStarting stays true until both
    // waits are over.
    co_await state->stopStream(stream);
    co_await state->sink->cancel();
    state->isStarting = false;
    std::rethrow_exception(failure);
}

QCoro::Task<AudioDocument> SystemAudioCaptureSession::stop()
{
    const std::shared_ptr<State> state = m_state;
    // Only the first call makes the task. Calls that come while it runs, or after it, join the
    // same one.
    if (!state->stopTask) {
        if (!state->started || !state->stream)
            throw CaptureError::notRunning();
        state->started = false;
        auto outcome = std::make_shared<StopOutcome>();
        // The stream leaves the state as the lambda is made, so a cancel() from now on does not
        // stop it separately but cancels the task and joins it.
        auto body = [state, stream = std::exchange(state->stream, nullptr),
                     outcome](std::stop_token token) -> QCoro::Task<> {
            try {
                outcome->document = co_await State::finishRecording(state, stream, token);
            } catch (...) {
                outcome->error = std::current_exception();
            }
        };
        outcome->task = spawn(std::move(body));
        state->stopTask = std::move(outcome);
    }
    // A reference of its own, since cancel() may clear state->stopTask while this call still
    // waits.
    const std::shared_ptr<StopOutcome> outcome = state->stopTask;
    co_await outcome->task->join();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    // A copy: QCoro moves out of any non-const lvalue given to co_return.
    AudioDocument document = *outcome->document;
    co_return document;
}

QCoro::Task<> SystemAudioCaptureSession::cancel()
{
    const std::shared_ptr<State> state = m_state;
    // Set before the first wait, so that a start() resuming in the meantime sees it and gives up.
    state->sessionConsumed = true;
    // Local copies, because start() clears state->pickerTask as soon as the picker is done.
    const std::shared_ptr<SpawnedTask> pickerTask = state->pickerTask;
    const std::shared_ptr<StopOutcome> stopTask = state->stopTask;
    if (pickerTask)
        pickerTask->cancel();
    if (stopTask)
        stopTask->task->cancel();
    if (std::shared_ptr<MonitorCaptureStream> stream = std::exchange(state->stream, nullptr))
        co_await state->stopStream(std::move(stream));
    state->started = false;
    if (pickerTask)
        co_await pickerTask->join();
    if (stopTask) {
        co_await stopTask->task->join();
        // With the outcome dropped and started false, a later stop() throws notRunning.
        state->stopTask = nullptr;
    }
    // Last, because the stream and the stop task may use the sink until they have ended.
    co_await state->sink->cancel();
}

QCoro::Task<AudioDocument> SystemAudioCaptureSession::State::finishRecording(std::shared_ptr<State> state,
                                                                             std::shared_ptr<MonitorCaptureStream> stream,
                                                                             std::stop_token stop)
{
    // The first failure is carried past the remaining steps to one place that cancels the sink and
    // throws. The awaited cleanup could not stand in the catch blocks.
    std::exception_ptr failure;
    auto stopping = [stream] { stream->stop(kStreamTimeout); };
    try {
        co_await state->executor.run(std::move(stopping));
    } catch (...) {
        failure = std::current_exception();
    }
    // The token is looked at only after the stream has stopped: a cancelled stop still ends the
    // stream, but does not finish the file.
    if (!failure && stop.stop_requested())
        failure = std::make_exception_ptr(Cancelled{});
    std::optional<MonitorAudioResult> result;
    if (!failure) {
        try {
            result = co_await state->sink->finish();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Written as a negated comparison so that a NaN duration is refused like zero.
    if (!failure && !(result->duration > 0)) {
        // Nothing worth keeping: the empty file goes at once.
        failure = std::make_exception_ptr(CaptureError::noAudioCaptured());
        co_await state->sink->cancel();
        state->removeRecording();
    }
    if (failure) {
        co_await state->sink->cancel();
        std::rethrow_exception(failure);
    }
    // One instant serves both the local-time name and the document's UTC date, so the two cannot
    // disagree.
    const QDateTime now = QDateTime::currentDateTime();
    AudioDocument document(QUuid::createUuid(), QUrl::fromLocalFile(state->outputURL),
                           recordingDisplayName(QStringLiteral("Systemaudio "), now), result->duration,
                           result->sampleRate, result->channelCount, true, now.toUTC());
    // The part before a loss is whole and in order: the file stays.
    if (!result->lostAfter.isEmpty())
        throw InterruptedRecording(std::move(document), result->lostAfter);
    co_return document;
}

} // namespace belvane
