/*
 * Runs one microphone recording from start to stop or cancel on the event loop thread and hands
 * the finished file over as an AudioDocument. Blocking work (opening the stream, draining it,
 * joining the writer, closing the file) goes to the SerialExecutor, so the coroutines suspend
 * instead of holding up the event loop. Since other calls can run during each suspension, the
 * flags in Impl are set before the first co_await and looked at again after it. The first stop()
 * does the work; later stop() calls and cancel() wait for its outcome.
 */
#include "BelvaneAudio/capture/MicrophoneCaptureSession.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/capture/MicrophoneRecording.h"
#include "BelvaneAudio/capture/RecordingName.h"
#include "BelvaneAudio/storage/SafePath.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"
#include "BelvaneCore/domain/InterruptedRecording.h"
#include "BelvaneCore/domain/RecordingSession.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <vector>

namespace belvane {

namespace {

using audio::MicrophoneRecording;
using audio::recordingDisplayName;
using ProgressStream = AsyncStream<CaptureProgress>;

// Removes one of the session's own files; a failure is ignored.
void removeRecording(const QString& path, const QString& recordings)
{
    // The path is checked to lie under the recordings folder before anything is deleted.
    try {
        SafePath::assertDescendant(path, recordings);
        QFile::remove(path);
    } catch (const BelvaneError&) {
    }
}

} // namespace

// Held by the session and by each running coroutine, so it outlives a session destroyed in the
// middle of a co_await. Jobs on the executor capture the recording or its setup, not this struct,
// which is why its fields need no lock.
struct MicrophoneCaptureSession::Impl {
    AudioInputDevice device;
    double maximumDuration = RecordingSession::longestDuration;
    AppDirectories directories;
    std::string server;
    std::optional<ProgressStream> progress;
    ProgressStream::Continuation progressContinuation;
    std::shared_ptr<MicrophoneRecording> recording;
    // Path of the file while the session still owns it. Empty before start() has finished and
    // after the file was handed over or removed; cancel() deletes whatever is named here.
    QString outputURL;
    std::function<void()> beforeWrite;
    bool started = false; // a recording that stop() accepts
    // Never reset: a session that has recorded or was cancelled refuses another start().
    bool sessionConsumed = false;
    bool cancelled = false;
    // The stop: running, then its outcome, handed to every stop() and cancel().
    bool stopping = false;
    // Once the stop has settled, exactly one of stopDocument and stopError is set.
    std::optional<AudioDocument> stopDocument;
    std::exception_ptr stopError;
    std::vector<AsyncStream<bool>::Continuation> stopWaiters;
    SerialExecutor executor; // last: its destructor waits for a running start or stop

    Impl(AudioInputDevice device, double maximum, AppDirectories directories, std::string server)
        : device(std::move(device))
        , maximumDuration(RecordingSession::limitedDuration(maximum))
        , directories(std::move(directories))
        , server(std::move(server))
    {
        // Bounded, so a slow reader loses old progress reports and not the latest ones.
        auto [stream, continuation] = ProgressStream::make(StreamBuffering::newest(8));
        progress.emplace(std::move(stream));
        progressContinuation = continuation;
    }

    bool stopFinished() const { return stopDocument.has_value() || stopError != nullptr; }

    static QCoro::Task<> waitForStop(std::shared_ptr<Impl> impl)
    {
        // Nothing suspends between this check and adding the waiter, so settleStop() cannot slip
        // in between and leave the waiter hanging.
        if (impl->stopFinished() || !impl->stopping)
            co_return;
        auto [stream, continuation] = AsyncStream<bool>::make();
        impl->stopWaiters.push_back(continuation);
        AsyncStream<bool> done = std::move(stream);
        co_await done.next();
    }

    void settleStop(std::optional<AudioDocument> document, std::exception_ptr error)
    {
        // The outcome is stored before the waiters are finished, so a waiter that resumes at once
        // already finds it.
        stopDocument = std::move(document);
        stopError = std::move(error);
        stopping = false;
        for (const auto& waiter : std::exchange(stopWaiters, {}))
            waiter.finish();
    }

    // Call only after settleStop(): with neither outcome set, the optional would be read while
    // empty.
    AudioDocument stopOutcome() const
    {
        if (stopError)
            std::rethrow_exception(stopError);
        return *stopDocument;
    }
};

MicrophoneCaptureSession::MicrophoneCaptureSession(AudioInputDevice device, double maximumDuration,
                                                   AppDirectories directories, std::string server)
    : m_impl(std::make_shared<Impl>(std::move(device), maximumDuration, std::move(directories), std::move(server)))
{
}

MicrophoneCaptureSession::~MicrophoneCaptureSession()
{
    // Ends the capture without waiting for a coroutine. The writer is joined when the last
    // reference to the recording goes.
    if (m_impl->recording) {
        m_impl->recording->discard();
        m_impl->recording->endCapture();
    }
    m_impl->progressContinuation.finish();
}

AudioSource MicrophoneCaptureSession::source() const
{
    return AudioSource::inputDevice(m_impl->device);
}

AsyncStream<CaptureProgress> MicrophoneCaptureSession::progress()
{
    // The stream can be handed out once; later calls get one that has already ended, so their
    // readers do not wait forever.
    if (m_impl->progress)
        return *std::exchange(m_impl->progress, std::nullopt);
    auto [stream, continuation] = ProgressStream::make();
    continuation.finish();
    return std::move(stream);
}

double MicrophoneCaptureSession::maximumDuration() const
{
    return m_impl->maximumDuration;
}

CaptureDiagnostics MicrophoneCaptureSession::diagnostics() const
{
    return m_impl->recording ? m_impl->recording->diagnostics() : CaptureDiagnostics::empty();
}

QCoro::Task<> MicrophoneCaptureSession::start(std::stop_token stop)
{
    const std::shared_ptr<Impl> impl = m_impl;
    if (impl->started || impl->sessionConsumed)
        throw CaptureError::alreadyRunning();
    if (!impl->device.isAlive)
        throw CaptureError::deviceUnavailable();
    throwIfCancelled(stop);
    const QString url = impl->directories.newRecordingURL(QStringLiteral("input"), QStringLiteral("caf"));
    SafePath::assertDescendant(url, impl->directories.recordings());
    // The hook is copied here, so setBeforeWrite() has no effect on a recording that is already
    // opening.
    MicrophoneRecording::Setup setup{impl->device, impl->maximumDuration, url, impl->server,
                                     impl->progressContinuation, impl->beforeWrite};
    // Opening waits for the server, up to kServerTimeout for each request, and so runs on the
    // executor.
    auto open = [setup = std::move(setup)] { return std::make_shared<MicrophoneRecording>(setup); };
    std::shared_ptr<MicrophoneRecording> recording = co_await impl->executor.run(std::move(open));
    if (stop.stop_requested() || impl->sessionConsumed) {
        // Stopped or cancelled while the stream opened: nothing was recorded for anyone.
        recording->discard();
        recording->endCapture();
        // The last reference is dropped on the executor because the destructor joins the writer
        // thread. The file is removed only after that, when nobody writes to it.
        auto drop = [recording = std::move(recording)]() mutable { recording.reset(); };
        co_await impl->executor.run(std::move(drop));
        removeRecording(url, impl->directories.recordings());
        throw Cancelled{};
    }
    impl->recording = std::move(recording);
    impl->outputURL = url;
    impl->started = true;
    impl->sessionConsumed = true;
}

QCoro::Task<AudioDocument> MicrophoneCaptureSession::stop()
{
    const std::shared_ptr<Impl> impl = m_impl;
    if (impl->stopping || impl->stopFinished()) {
        co_await Impl::waitForStop(impl);
        co_return impl->stopOutcome();
    }
    if (!impl->started || !impl->recording || impl->outputURL.isEmpty())
        throw CaptureError::notRunning();
    // Both flags change before the first co_await, so a second stop() joins this one instead of
    // draining again.
    impl->started = false;
    impl->stopping = true;
    const QString url = impl->outputURL;
    std::shared_ptr<MicrophoneRecording> recording = impl->recording;
    // The order matters: collecting needs the live stream, ending it finishes the ring, and only a
    // finished ring lets the writer run out and be joined.
    auto drain = [recording] {
        recording->collectCaptured();
        recording->endCapture();
        recording->joinWriter();
    };
    co_await impl->executor.run(std::move(drain));
    std::optional<AudioDocument> document;
    std::exception_ptr error;
    try {
        // A cancel() that came during the drain leaves the file unfinished. outputURL stays set,
        // so cancel() can remove the file.
        if (impl->cancelled)
            throw Cancelled{};
        auto finish = [recording] { return recording->finish(); };
        const MicrophoneRecording::FinishedFile file = co_await impl->executor.run(std::move(finish));
        const QDateTime now = QDateTime::currentDateTime();
        AudioDocument finished(QUuid::createUuid(), QUrl::fromLocalFile(url),
                               recordingDisplayName(QStringLiteral("Aufnahme "), now), file.duration, file.sampleRate,
                               file.channelCount, true, now);
        // From here on the file belongs to the document, also when that travels inside
        // InterruptedRecording; a later cancel() must not delete it.
        impl->outputURL.clear();
        if (file.lostAfter)
            throw InterruptedRecording(std::move(finished), file.lostAfter->description());
        document.emplace(std::move(finished));
    } catch (const CaptureError&) {
        impl->outputURL.clear(); // the file is gone
        error = std::current_exception();
    } catch (...) {
        // outputURL is left as it is: if the file was not handed over, cancel() still finds and
        // removes it.
        error = std::current_exception();
    }
    impl->settleStop(std::move(document), error);
    co_return impl->stopOutcome();
}

void MicrophoneCaptureSession::setBeforeWrite(std::function<void()> hook)
{
    m_impl->beforeWrite = std::move(hook);
}

QString MicrophoneCaptureSession::recordingFileName() const
{
    return QFileInfo(m_impl->outputURL).fileName();
}

QCoro::Task<> MicrophoneCaptureSession::cancel()
{
    const std::shared_ptr<Impl> impl = m_impl;
    // Set before suspending: a start() still waiting for its stream sees sessionConsumed and drops
    // the recording, and a stop() still draining sees cancelled.
    impl->sessionConsumed = true;
    impl->cancelled = true;
    impl->started = false;
    if (std::shared_ptr<MicrophoneRecording> recording = impl->recording) {
        recording->discard();
        recording->endCapture();
        auto drain = [recording] { recording->joinWriter(); };
        co_await impl->executor.run(std::move(drain));
    }
    // A running stop() still uses the recording and decides who owns the file, so its outcome is
    // awaited before either is touched.
    co_await Impl::waitForStop(impl);
    if (impl->recording) {
        // Taken out of Impl before suspending, so a second cancel() does not drop it again.
        auto drop = [recording = std::exchange(impl->recording, nullptr)]() mutable { recording.reset(); };
        co_await impl->executor.run(std::move(drop));
    }
    if (!impl->outputURL.isEmpty())
        removeRecording(std::exchange(impl->outputURL, QString()), impl->directories.recordings());
    // Also ends the progress stream of a session that was never started.
    impl->progressContinuation.finish();
}

} // namespace belvane
