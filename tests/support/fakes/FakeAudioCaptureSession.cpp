/*
 * Plays a capture session from a test's script: calls are counted on entry, wait at their gates
 * and only then change state. One stream and its continuation are made at construction; the stream
 * goes to the first progress() caller, while the continuation stays here to send and finish
 * updates.
 */
#include "tests/support/fakes/FakeAudioCaptureSession.h"

#include "BelvaneCore/concurrency/Cancelled.h"

#include <QDateTime>
#include <QUuid>

#include <utility>

namespace belvane::test {

namespace {

auto makeProgress()
{
    return AsyncStream<CaptureProgress>::make(StreamBuffering::newest(8));
}

} // namespace

FakeAudioCaptureSession::FakeAudioCaptureSession(AudioSource source, double maximumDuration)
    : FakeAudioCaptureSession(std::move(source), maximumDuration, makeProgress())
{
}

// Takes the finished pair so that both halves, moved into separate members, come from the same
// make() call.
FakeAudioCaptureSession::FakeAudioCaptureSession(AudioSource source, double maximumDuration,
                                                 Progress progress)
    : m_source(std::move(source))
    , m_maximumDuration(maximumDuration)
    , m_progress(std::move(progress.first))
    , m_progressUpdates(std::move(progress.second))
{
}

AsyncStream<CaptureProgress> FakeAudioCaptureSession::progress()
{
    if (m_progress) {
        auto stream = std::move(*m_progress);
        m_progress.reset();
        return stream;
    }
    // The stream can be handed out once. Later callers get a new one that has already ended, so
    // their loops finish instead of waiting forever.
    auto [ended, updates] = makeProgress();
    updates.finish();
    return std::move(ended);
}

QCoro::Task<> FakeAudioCaptureSession::start(std::stop_token stop)
{
    ++m_startCalls;
    try {
        co_await m_startGate.pass(stop);
        throwIfCancelled(stop);
        m_startResults.next();
    } catch (...) {
        // A stop, a scripted error or a failing gate all end the progress stream, and m_running is
        // left untouched.
        m_progressUpdates.finish();
        throw;
    }
    m_running = true;
}

QCoro::Task<AudioDocument> FakeAudioCaptureSession::stop()
{
    ++m_stopCalls;
    co_await m_stopGate.pass({});
    // Tested after the gate, so a second stop() that was held there repeats the first one's
    // document without using up another scripted answer.
    if (m_stoppedDocument) {
        AudioDocument again = *m_stoppedDocument;
        co_return again;
    }
    // If the scripted answer is an error, it throws here: nothing is remembered, the progress
    // stream stays open and a later stop() can still succeed.
    AudioDocument document = m_stopResults.isEmpty() ? recordingFor(m_source) : m_stopResults.next();
    m_stoppedDocument = document;
    m_running = false;
    m_progressUpdates.finish();
    co_return document;
}

QCoro::Task<> FakeAudioCaptureSession::cancel()
{
    ++m_cancelCalls;
    co_await m_cancelGate.pass({});
    m_running = false;
    m_progressUpdates.finish();
}

bool FakeAudioCaptureSession::sendProgress(CaptureProgress progress)
{
    return m_progressUpdates.yield(std::move(progress)) != YieldResult::terminated;
}

void FakeAudioCaptureSession::finishProgress(std::exception_ptr error)
{
    if (error)
        m_progressUpdates.finish(std::move(error));
    else
        m_progressUpdates.finish();
}

AudioDocument FakeAudioCaptureSession::recordingFor(const AudioSource&)
{
    const QUuid id = QUuid::createUuid();
    const QString name = QStringLiteral("input-") + id.toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".caf");
    return AudioDocument(id, QUrl::fromLocalFile(QStringLiteral("/recordings/") + name),
                         QStringLiteral("Aufnahme"), 59.0, 48000.0, 1, true,
                         QDateTime::currentDateTimeUtc());
}

} // namespace belvane::test
