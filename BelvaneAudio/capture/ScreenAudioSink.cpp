/*
 * Takes interleaved float audio on the sound server's thread and writes it to a CAF file on a
 * thread of its own. prepare() allocates a ring of fixed buffers, deliver() copies frames into it,
 * and the sink's thread drains it into the writer and reports levels. Finishing and cancelling are
 * jobs queued to that same thread, so the file and its counters need no lock. The first outcome
 * wins; it is stored under a mutex and then announced through a future. Audio delivered before
 * prepare() is ignored.
 */
#include "BelvaneAudio/capture/ScreenAudioSink.h"

#include "BelvaneAudio/capture/CafFileWriter.h"
#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QPromise>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <limits>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include <pthread.h>

namespace belvane::audio {

namespace {


// With full buffers the ring holds 512 × 1024 = 524288 frames, about 10.9 s at 48 kHz. A small
// delivery still takes a whole slot, so short fragments reduce that reserve.
constexpr std::size_t kQueueBuffers = 512;
constexpr std::int64_t kBufferFrames = 1024;
constexpr double kProgressInterval = 0.04;
// The largest possible index, so that the test tail < stop passes for every buffer until a real
// stop position is stored.
constexpr std::size_t kNotStopped = std::numeric_limits<std::size_t>::max();

QString fallingBehindText()
{
    return QStringLiteral("Der verlustfreie Audio-Writer konnte mit dem Systemaudio nicht Schritt halten.");
}

// The peak and RMS of all samples together, each limited to at most 1 (a NaN stays).
std::pair<float, float> bufferLevel(const float* samples, std::size_t count)
{
    if (count == 0)
        return {0.0F, 0.0F};
    float peak = 0.0F;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const float magnitude = std::abs(samples[i]);
        if (magnitude > peak)
            peak = magnitude;
        sum += double(samples[i]) * double(samples[i]);
    }
    auto rms = static_cast<float>(std::sqrt(sum / double(count)));
    if (peak > 1.0F)
        peak = 1.0F;
    if (rms > 1.0F)
        rms = 1.0F;
    return {peak, rms};
}

// The vector keeps its full size for reuse; just the first frames × channels samples belong to the
// current content.
struct QueuedBuffer {
    std::vector<float> samples;
    std::int64_t frames = 0;
};

} // namespace

struct ScreenAudioSink::Impl {
    QString outputPath;
    double maximumDuration = 0;
    WriteHook beforeEachWrite;
    std::optional<AsyncStream<CaptureProgress>> progress;
    AsyncStream<CaptureProgress>::Continuation progressContinuation;
    // The outcome is handed over under this lock; the future only wakes the waiters.
    std::mutex outcomeMutex;
    std::optional<ScreenAudioResult> result;
    std::exception_ptr error;
    QFuture<void> ended;

    // Handed from the stream's thread to the sink's: a single-producer,
    // single-consumer ring whose buffers are all allocated by prepare().
    MonitorStreamFormat format;
    std::vector<QueuedBuffer> ring;
    std::atomic<bool> prepared = false;
    // Both positions count up without wrapping at the ring's size; the slot is the position modulo
    // that size, and head minus tail is the fill level. Each has a single writing thread.
    std::atomic<std::size_t> ringHead = 0; // next to write (stream)
    std::atomic<std::size_t> ringTail = 0; // next to read (sink)
    std::atomic<bool> audioLost = false;
    // The ring position at which the stream stopped by itself; later audio is not taken.
    std::atomic<std::size_t> stopIndex = kNotStopped;
    std::atomic<std::uint32_t> wake = 0;
    std::atomic<bool> quit = false;

    std::mutex jobsMutex;
    std::deque<std::function<void()>> jobs;
    std::thread thread;

    // Only on the sink's thread.
    QPromise<void> promise;
    std::unique_ptr<CafFileWriter> writer;
    std::int64_t maximumFrames = 0;
    std::int64_t framesReceived = 0;
    std::int64_t lastEndFrame = 0;
    std::int64_t lastProgressFrame = 0;
    bool acceptsBuffers = true;
    bool completed = false;

    // Changing the counter before waking means that a notification sent while the sink's thread is
    // busy still ends its next wait.
    void notify()
    {
        wake.fetch_add(1, std::memory_order_release);
        wake.notify_one();
    }

    void post(std::function<void()> job)
    {
        {
            std::scoped_lock lock(jobsMutex);
            jobs.push_back(std::move(job));
        }
        notify();
    }

    // The counter is read before the work. If something arrives after that, its value differs from
    // the one seen and wait() returns at once, so no wake-up is missed. quit is tested after the
    // jobs, so jobs posted before the destructor still run.
    void run()
    {
        pthread_setname_np(pthread_self(), "belvane-sysaud");
        for (;;) {
            const std::uint32_t seen = wake.load(std::memory_order_acquire);
            serviceStream();
            runJobs();
            if (quit.load(std::memory_order_acquire))
                return;
            wake.wait(seen, std::memory_order_acquire);
        }
    }

    // Each job runs with the mutex released, so other threads can post meanwhile.
    void runJobs()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::scoped_lock lock(jobsMutex);
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Audio that arrived before the job was posted is handled first.
            serviceStream();
            job();
        }
    }

    // The flags are read before the ring, so every buffer delivered before a
    // loss or a stop is seen first.
    void serviceStream()
    {
        if (!prepared.load(std::memory_order_acquire))
            return;
        const bool lostAudio = audioLost.load(std::memory_order_acquire);
        const std::size_t stop = stopIndex.load(std::memory_order_acquire);
        // Relaxed is enough here because this thread alone writes the tail.
        std::size_t tail = ringTail.load(std::memory_order_relaxed);
        const std::size_t head = ringHead.load(std::memory_order_acquire);
        while (tail != head) {
            // Buffers at or past the stop position are consumed without being written: with a stop
            // at 7, positions up to 6 are handled.
            if (tail < stop)
                handleBuffer(ring[tail % ring.size()]);
            ++tail;
            // Released after the buffer has been handled, because from then on the stream's thread
            // may overwrite the slot.
            ringTail.store(tail, std::memory_order_release);
        }
        // A gap makes the whole recording fail, even though the buffers before it were written.
        // fail() clears acceptsBuffers, so later passes do not report it again.
        if (lostAudio && acceptsBuffers)
            fail(CaptureError::screenCapture(fallingBehindText()));
        if (stop != kNotStopped && acceptsBuffers) {
            // What was written so far stays; finish() keeps it.
            acceptsBuffers = false;
            progressContinuation.finish();
        }
    }

    // Exceptions must not leave this method, as they would escape the thread function and
    // terminate the program; they become the sink's outcome instead.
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

    // Runs on the first buffer, so a recording without audio creates no writer, which
    // finishWriting() reports as noAudioCaptured. Written as !(rate > 0), the check also refuses a
    // NaN rate.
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
        // The limit is tested against a buffer's start, and a buffer that begins within it is
        // written whole. With a maximum of 9600 frames and full buffers, the one starting at 9216
        // is written up to 10240, and the next one ends the intake.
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
            // Writer errors are rewrapped as capture errors that keep their description; other
            // exceptions pass to handleBuffer() unchanged.
            throw CaptureError::screenCapture(error.description());
        }
        // Advanced after a successful write, so the reported duration covers written frames,
        // whereas framesReceived also counts refused ones.
        lastEndFrame = start + buffer.frames;
        const double rate = format.sampleRate;
        // Limits progress to one report per 0.04 s of audio, measured between buffer starts. At 48
        // kHz that is 1920 frames, so full buffers report at 2048, 4096 and so on, and the first
        // buffer, starting at 0, reports nothing. The level describes the reporting buffer alone.
        if (double(start) / rate - double(lastProgressFrame) / rate < kProgressInterval)
            return;
        const auto count = static_cast<std::size_t>(buffer.frames * format.channelCount);
        const auto [peak, rms] = bufferLevel(buffer.samples.data(), count);
        const double elapsed = std::min(maximumDuration, double(lastEndFrame) / rate);
        progressContinuation.yield(CaptureProgress(elapsed, peak, {WaveformSample(peak, rms)}));
        lastProgressFrame = start;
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
    void complete(std::optional<ScreenAudioResult> outcome, std::exception_ptr failure)
    {
        if (completed)
            return;
        completed = true;
        acceptsBuffers = false;
        progressContinuation.finish();
        if (!outcome) {
            // The writer is released before its file is removed.
            writer.reset();
            QFile::remove(outputPath);
        }
        {
            std::scoped_lock lock(outcomeMutex);
            result = outcome;
            error = std::move(failure);
        }
        // Finished after the outcome is stored, and outside the lock, because a woken waiter goes
        // straight to takeOutcome() and takes that lock.
        promise.finish();
    }

    // Call it after the future has ended: result is dereferenced unchecked and is set whenever
    // error is not. The outcome is copied, so several waiters can read it.
    ScreenAudioResult takeOutcome()
    {
        std::scoped_lock lock(outcomeMutex);
        if (error)
            std::rethrow_exception(error);
        return *result;
    }

    // If the sink has already failed, this changes nothing and finish() rethrows that earlier
    // error. A close that fails counts as a failed recording and removes the file.
    void finishWriting()
    {
        if (completed)
            return;
        acceptsBuffers = false;
        if (!writer) {
            fail(CaptureError::noAudioCaptured());
            return;
        }
        try {
            writer->close();
        } catch (const BelvaneError& error) {
            fail(CaptureError::screenCapture(error.description()));
            return;
        }
        writer.reset();
        // The duration comes from the frames written, not from the clock: 96000 frames at 48 kHz
        // give 2 s.
        complete(ScreenAudioResult{double(lastEndFrame) / format.sampleRate, format.sampleRate,
                                   std::int64_t(format.channelCount)},
                 nullptr);
    }

    void cancelWriting()
    {
        acceptsBuffers = false;
        fail(Cancelled{});
    }
};

ScreenAudioSink::ScreenAudioSink(QString outputPath, double maximumDuration, WriteHook beforeEachWrite)
    : m_impl(std::make_shared<Impl>())
{
    m_impl->outputPath = std::move(outputPath);
    m_impl->maximumDuration = maximumDuration;
    m_impl->beforeEachWrite = std::move(beforeEachWrite);
    // A reader that falls behind loses the oldest reports and keeps the latest eight, so progress
    // does not pile up.
    auto [stream, continuation] = AsyncStream<CaptureProgress>::make(StreamBuffering::newest(8));
    m_impl->progress.emplace(std::move(stream));
    m_impl->progressContinuation = std::move(continuation);
    m_impl->promise.start();
    m_impl->ended = m_impl->promise.future();
    // Started last, since run() uses the members set above. The raw pointer stays valid because
    // the destructor joins the thread before letting go of the state.
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->run(); });
}

ScreenAudioSink::~ScreenAudioSink()
{
    m_impl->quit.store(true, std::memory_order_release);
    m_impl->notify();
    // After the join no other thread of the sink runs, so the members reserved for it may be used
    // here.
    m_impl->thread.join();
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

const QString& ScreenAudioSink::outputPath() const
{
    return m_impl->outputPath;
}

double ScreenAudioSink::maximumDuration() const
{
    return m_impl->maximumDuration;
}

// The sink's stream can be taken once; later calls get a new stream that is not connected to this
// sink.
AsyncStream<CaptureProgress> ScreenAudioSink::takeProgress()
{
    if (!m_impl->progress)
        return AsyncStream<CaptureProgress>::make().first;
    AsyncStream<CaptureProgress> stream = std::move(*m_impl->progress);
    m_impl->progress.reset();
    return stream;
}

// A second call keeps the first format and ring. The slots are sized here so that deliver() can
// copy without allocating.
void ScreenAudioSink::prepare(const MonitorStreamFormat& format)
{
    if (m_impl->prepared.load())
        return;
    m_impl->format = format;
    const auto channels = static_cast<std::size_t>(std::max(format.channelCount, 1));
    try {
        m_impl->ring.resize(kQueueBuffers);
        for (QueuedBuffer& buffer : m_impl->ring)
            buffer.samples.resize(static_cast<std::size_t>(kBufferFrames) * channels);
    } catch (const std::bad_alloc&) {
        m_impl->ring.clear();
        throw PlatformError::fromErrno(ENOMEM);
    }
    // This release store publishes the format and the ring; both threads read prepared with
    // acquire before touching either, so it must come after them.
    m_impl->prepared.store(true, std::memory_order_release);
    m_impl->notify();
}

// Splits a delivery into slots of at most 1024 frames: 2500 frames become 1024, 1024 and 452.
void ScreenAudioSink::deliver(const float* interleaved, std::int64_t frames) noexcept
{
    Impl& impl = *m_impl;
    if (!impl.prepared.load(std::memory_order_acquire))
        return;
    const auto channels = static_cast<std::size_t>(std::max(impl.format.channelCount, 1));
    std::size_t head = impl.ringHead.load(std::memory_order_relaxed);
    while (frames > 0) {
        // When the ring is full, the rest of the delivery is dropped instead of waiting for the
        // writer, and the loss flag later fails the recording.
        if (head - impl.ringTail.load(std::memory_order_acquire) >= impl.ring.size()) {
            impl.audioLost.store(true, std::memory_order_release);
            break;
        }
        QueuedBuffer& buffer = impl.ring[head % impl.ring.size()];
        buffer.frames = std::min(frames, kBufferFrames);
        const auto count = static_cast<std::size_t>(buffer.frames) * channels;
        std::memcpy(buffer.samples.data(), interleaved, count * sizeof(float));
        interleaved += count;
        frames -= buffer.frames;
        ++head;
        // Published after the copy, so the sink's thread does not see a slot that is still being
        // filled.
        impl.ringHead.store(head, std::memory_order_release);
    }
    impl.notify();
}

void ScreenAudioSink::lost() noexcept
{
    m_impl->audioLost.store(true, std::memory_order_release);
    m_impl->notify();
}

// The error code is not used: the audio queued so far is kept, and a later finish() can still
// return a result.
void ScreenAudioSink::stoppedWithError(int) noexcept
{
    // Called on the thread that delivers, so the head is this thread's own.
    m_impl->stopIndex.store(m_impl->ringHead.load(std::memory_order_relaxed), std::memory_order_release);
    m_impl->notify();
}

QCoro::Task<ScreenAudioResult> ScreenAudioSink::finish()
{
    // The state outlives the wait, so a sink released meanwhile is no danger.
    const std::shared_ptr<Impl> impl = m_impl;
    QFuture<void> ended = impl->ended;
    // The raw pointer is enough for the job, as it runs on the thread that the destructor joins,
    // and copying the shared pointer into Impl's own queue would make a cycle.
    impl->post([raw = impl.get()] { raw->finishWriting(); });
    co_await ended;
    co_return impl->takeOutcome();
}

// Waits for the end but does not read the outcome, so an earlier failure is not rethrown here.
QCoro::Task<> ScreenAudioSink::cancel()
{
    QFuture<void> ended = m_impl->ended;
    m_impl->post([impl = m_impl.get()] { impl->cancelWriting(); });
    co_await ended;
}

} // namespace belvane::audio
