#include "BelvaneAudio/capture/MonitorAudioSink.h"

#include "BelvaneAudio/capture/BufferLevel.h"
#include "BelvaneAudio/capture/CafFileWriter.h"
#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/capture/SingleProducerRing.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/concurrency/WorkerThread.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <limits>
#include <new>
#include <optional>
#include <vector>


namespace belvane::audio {

namespace {


constexpr std::size_t kQueueBuffers = 512;
constexpr std::int64_t kBufferFrames = 1024;
constexpr double kProgressInterval = 0.04;
constexpr std::size_t kNotStopped = std::numeric_limits<std::size_t>::max();

QString fallingBehindText()
{
    return QStringLiteral("Der verlustfreie Audio-Writer konnte mit dem Systemaudio nicht Schritt halten.");
}

struct QueuedBuffer {
    std::vector<float> samples;
    std::int64_t frames = 0;
};

} // namespace

struct MonitorAudioSink::Impl {
    QString outputPath;
    double maximumDuration = 0;
    WriteHook beforeEachWrite;
    std::optional<AsyncStream<CaptureProgress>> progress;
    AsyncStream<CaptureProgress>::Continuation progressContinuation;
    // The outcome is handed over under this lock; the future only wakes the waiters.
    std::mutex outcomeMutex;
    std::optional<MonitorAudioResult> result;
    std::exception_ptr error;
    QFuture<void> ended;

    // Handed from the stream's thread to the sink's: a single-producer,
    // single-consumer ring whose buffers are all allocated by prepare().
    MonitorStreamFormat format;
    audio::SingleProducerRing<QueuedBuffer> ring;
    std::atomic<bool> prepared = false;
    // Set by the stream's thread at the first loss; nothing is queued after it,
    // so what the sink writes ends where the loss began.
    std::atomic<bool> audioLost = false;
    // The ring position at which the stream stopped by itself; later audio is not taken.
    std::atomic<std::size_t> stopIndex = kNotStopped;
    // Made last by the constructor; stopped, not destroyed, with the sink, so
    // a late wake-up from the stream finds it.
    std::optional<WorkerThread> worker;

    // Only on the sink's thread.
    QPromise<void> promise;
    std::unique_ptr<CafFileWriter> writer;
    std::int64_t maximumFrames = 0;
    std::int64_t framesReceived = 0;
    std::int64_t lastEndFrame = 0;
    std::int64_t lastProgressFrame = 0;
    // Why the audio after the first loss is missing; the file keeps what came before it.
    std::optional<CaptureError> loss;
    bool acceptsBuffers = true;
    bool completed = false;

    void notify() { worker->wake(); }
    void post(std::function<void()> job) { worker->post(std::move(job)); }

    // The flags are read before the ring, so every buffer delivered before a
    // loss or a stop is seen first.
    void serviceStream()
    {
        if (!prepared.load(std::memory_order_acquire))
            return;
        const bool lostAudio = audioLost.load(std::memory_order_acquire);
        const std::size_t stop = stopIndex.load(std::memory_order_acquire);
        const std::size_t delivered = ring.published();
        while (ring.consumed() < delivered) {
            if (ring.consumed() < stop)
                handleBuffer(*ring.readable());
            ring.consume();
        }
        if (lostAudio && acceptsBuffers)
            interrupt();
        if (stop != kNotStopped && acceptsBuffers) {
            // What was written so far stays; finish() keeps it.
            acceptsBuffers = false;
            progressContinuation.finish();
        }
    }

    void handleBuffer(const QueuedBuffer& buffer)
    {
        if (!acceptsBuffers || completed)
            return;
        try {
            append(buffer);
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void startWriter()
    {
        if (!format.isFloat32 || !(format.sampleRate > 0) || format.channelCount < 1)
            throw CaptureError::invalidAudioFormat();
        writer = std::make_unique<CafFileWriter>(outputPath, format.sampleRate, format.channelCount);
        // The maximum in whole frames; the epsilon keeps 1.2 s × 8000 Hz at 9600.
        maximumFrames = static_cast<std::int64_t>(std::floor(maximumDuration * format.sampleRate + 1e-6));
    }

    void append(const QueuedBuffer& buffer)
    {
        if (!writer)
            startWriter();
        const std::int64_t start = framesReceived;
        framesReceived += buffer.frames;
        if (start > maximumFrames) {
            acceptsBuffers = false;
            progressContinuation.finish();
            return;
        }
        if (beforeEachWrite)
            beforeEachWrite();
        try {
            writer->writeInterleaved(buffer.samples.data(), buffer.frames);
        } catch (const BelvaneError& error) {
            throw CaptureError::systemAudio(error.description());
        }
        lastEndFrame = start + buffer.frames;
        const double rate = format.sampleRate;
        if (double(start) / rate - double(lastProgressFrame) / rate < kProgressInterval)
            return;
        const auto count = static_cast<std::size_t>(buffer.frames * format.channelCount);
        const auto [peak, rms] = audio::levelOf(buffer.samples.data(), count);
        const double elapsed = std::min(maximumDuration, double(lastEndFrame) / rate);
        progressContinuation.yield(CaptureProgress(elapsed, peak, {WaveformSample(peak, rms)}));
        lastProgressFrame = start;
    }

    // Everything queued before the loss is written by now; the rest is gone.
    void interrupt()
    {
        loss = CaptureError::systemAudio(fallingBehindText());
        acceptsBuffers = false;
        progressContinuation.finish();
    }

    void fail(std::exception_ptr failure)
    {
        complete(std::nullopt, std::move(failure));
    }

    template <class E>
    void fail(const E& error)
    {
        fail(std::make_exception_ptr(error));
    }

    // Ends the sink once: a result keeps the file, a failure removes it.
    void complete(std::optional<MonitorAudioResult> outcome, std::exception_ptr failure)
    {
        if (completed)
            return;
        completed = true;
        acceptsBuffers = false;
        progressContinuation.finish();
        if (!outcome) {
            writer.reset();
            QFile::remove(outputPath);
        }
        {
            std::scoped_lock lock(outcomeMutex);
            result = outcome;
            error = std::move(failure);
        }
        promise.finish();
    }

    MonitorAudioResult takeOutcome()
    {
        std::scoped_lock lock(outcomeMutex);
        if (error)
            std::rethrow_exception(error);
        return *result;
    }

    void finishWriting()
    {
        if (completed)
            return;
        acceptsBuffers = false;
        if (!writer || lastEndFrame == 0) {
            // A loss before any audio was written leaves nothing to keep.
            if (loss)
                fail(*loss);
            else
                fail(CaptureError::noAudioCaptured());
            return;
        }
        try {
            writer->close();
        } catch (const BelvaneError& error) {
            fail(CaptureError::systemAudio(error.description()));
            return;
        }
        writer.reset();
        complete(MonitorAudioResult{double(lastEndFrame) / format.sampleRate, format.sampleRate,
                                   std::int64_t(format.channelCount), loss ? loss->description() : QString()},
                 nullptr);
    }

    void cancelWriting()
    {
        acceptsBuffers = false;
        fail(Cancelled{});
    }
};

MonitorAudioSink::MonitorAudioSink(QString outputPath, double maximumDuration, WriteHook beforeEachWrite)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->outputPath = std::move(outputPath);
    m_impl->maximumDuration = maximumDuration;
    m_impl->beforeEachWrite = std::move(beforeEachWrite);
    auto [stream, continuation] = AsyncStream<CaptureProgress>::make(StreamBuffering::newest(8));
    m_impl->progress.emplace(std::move(stream));
    m_impl->progressContinuation = std::move(continuation);
    m_impl->promise.start();
    m_impl->ended = m_impl->promise.future();
    m_impl->worker.emplace("belvane-sysaud", [impl = m_impl.get()] { impl->serviceStream(); });
}

MonitorAudioSink::~MonitorAudioSink()
{
    m_impl->worker->stop();
    // Nobody is left waiting for an outcome that never comes.
    if (!m_impl->completed) {
        m_impl->completed = true;
        m_impl->writer.reset();
        {
            std::scoped_lock lock(m_impl->outcomeMutex);
            m_impl->error = std::make_exception_ptr(Cancelled{});
        }
        m_impl->promise.finish();
    }
    m_impl->progressContinuation.finish();
}

const QString& MonitorAudioSink::outputPath() const
{
    return m_impl->outputPath;
}

double MonitorAudioSink::maximumDuration() const
{
    return m_impl->maximumDuration;
}

AsyncStream<CaptureProgress> MonitorAudioSink::takeProgress()
{
    if (!m_impl->progress)
        return AsyncStream<CaptureProgress>::make().first;
    AsyncStream<CaptureProgress> stream = std::move(*m_impl->progress);
    m_impl->progress.reset();
    return stream;
}

void MonitorAudioSink::prepare(const MonitorStreamFormat& format)
{
    if (m_impl->prepared.load())
        return;
    m_impl->format = format;
    const auto channels = static_cast<std::size_t>(std::max(format.channelCount, 1));
    try {
        m_impl->ring.storage().resize(kQueueBuffers);
        for (QueuedBuffer& buffer : m_impl->ring.storage())
            buffer.samples.resize(static_cast<std::size_t>(kBufferFrames) * channels);
    } catch (const std::bad_alloc&) {
        m_impl->ring.storage().clear();
        throw PlatformError::fromErrno(ENOMEM);
    }
    m_impl->prepared.store(true, std::memory_order_release);
    m_impl->notify();
}

void MonitorAudioSink::deliver(const float* interleaved, std::int64_t frames) noexcept
{
    Impl& impl = *m_impl;
    // After a loss, later audio would follow a gap.
    if (!impl.prepared.load(std::memory_order_acquire) || impl.audioLost.load(std::memory_order_relaxed))
        return;
    const auto channels = static_cast<std::size_t>(std::max(impl.format.channelCount, 1));
    while (frames > 0) {
        QueuedBuffer* buffer = impl.ring.writable();
        if (!buffer) {
            impl.audioLost.store(true, std::memory_order_release);
            break;
        }
        buffer->frames = std::min(frames, kBufferFrames);
        const auto count = static_cast<std::size_t>(buffer->frames) * channels;
        std::memcpy(buffer->samples.data(), interleaved, count * sizeof(float));
        interleaved += count;
        frames -= buffer->frames;
        impl.ring.publish();
    }
    impl.notify();
}

void MonitorAudioSink::lost() noexcept
{
    m_impl->audioLost.store(true, std::memory_order_release);
    m_impl->notify();
}

bool MonitorAudioSink::hasLostAudio() const noexcept
{
    return m_impl->audioLost.load(std::memory_order_acquire);
}

void MonitorAudioSink::stoppedWithError(int) noexcept
{
    // Called on the thread that delivers, so the head is this thread's own.
    m_impl->stopIndex.store(m_impl->ring.published(), std::memory_order_release);
    m_impl->notify();
}

QCoro::Task<MonitorAudioResult> MonitorAudioSink::finish()
{
    // The state outlives the wait, so a sink released meanwhile is no danger.
    const std::shared_ptr<Impl> impl = m_impl;
    QFuture<void> ended = impl->ended;
    impl->post([raw = impl.get()] { raw->finishWriting(); });
    co_await ended;
    co_return impl->takeOutcome();
}

QCoro::Task<> MonitorAudioSink::cancel()
{
    QFuture<void> ended = m_impl->ended;
    m_impl->post([impl = m_impl.get()] { impl->cancelWriting(); });
    co_await ended;
}

} // namespace belvane::audio
