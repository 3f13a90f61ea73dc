#include "BelvaneAudio/waveform/WaveformAnalyzer.h"

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/waveform/WaveformEnvelopeOperations.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace belvane {

namespace {

using audio::downsampled;

constexpr auto kUpdateInterval = std::chrono::milliseconds(150);
// Undelivered updates the progressive stream keeps; older ones give way.
constexpr std::size_t kBufferedUpdates = 4;

// Four float lanes (GCC vector extension), the width every x86-64 and ARM64
// target has in registers; two of each accumulator give eight lanes in flight.
using Lanes = float __attribute__((vector_size(16)));
using LaneBits = std::uint32_t __attribute__((vector_size(16)));
constexpr std::int64_t kLaneCount = 4;

Lanes load(const float* x)
{
    Lanes v;
    std::memcpy(&v, x, sizeof v);
    return v;
}

Lanes magnitude(Lanes v)
{
    LaneBits bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= 0x7fffffffu;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Largest magnitude (a NaN is skipped) and sum of squares of n floats.
void reduce(const float* x, std::int64_t n, float& maximum, float& squares)
{
    Lanes m0 = {};
    Lanes m1 = {};
    Lanes q0 = {};
    Lanes q1 = {};
    std::int64_t i = 0;
    for (; i + 2 * kLaneCount <= n; i += 2 * kLaneCount) {
        const Lanes v0 = load(x + i);
        const Lanes v1 = load(x + i + kLaneCount);
        const Lanes a0 = magnitude(v0);
        const Lanes a1 = magnitude(v1);
        m0 = a0 > m0 ? a0 : m0;
        m1 = a1 > m1 ? a1 : m1;
        q0 += v0 * v0;
        q1 += v1 * v1;
    }
    m0 = m1 > m0 ? m1 : m0;
    q0 += q1;
    float mx = 0;
    float sq = 0;
    for (std::int64_t l = 0; l < kLaneCount; ++l) {
        mx = m0[l] > mx ? m0[l] : mx;
        sq += q0[l];
    }
    for (; i < n; ++i) {
        const float a = std::fabs(x[i]);
        mx = a > mx ? a : mx;
        sq += x[i] * x[i];
    }
    maximum = mx;
    squares = sq;
}

// The running sums of one analysis.
struct WaveformBucketAccumulator {
    std::int64_t bucketSize = 1;
    std::vector<WaveformSample> samples;
    std::int64_t framesTaken = 0;
    float peak = 0;
    double sumOfSquares = 0;
    std::int64_t valuesTaken = 0;

    void emitBucket()
    {
        samples.emplace_back(peak, static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(valuesTaken))));
        framesTaken = 0;
        peak = 0;
        sumOfSquares = 0;
        valuesTaken = 0;
    }

    void fold(const audio::PlanarFloatBuffer& buffer, std::int64_t frames)
    {
        const int channels = buffer.channelCount();
        for (std::int64_t o = 0; o < frames;) {
            const std::int64_t n = std::min(bucketSize - framesTaken, frames - o);
            for (int c = 0; c < channels; ++c) {
                float m = 0;
                float q = 0;
                reduce(buffer.channel(c) + o, n, m, q);
                if (peak <= m)
                    peak = m;
                sumOfSquares += static_cast<double>(q);
            }
            framesTaken += n;
            valuesTaken += n * channels;
            o += n;
            if (framesTaken == bucketSize && valuesTaken > 0)
                emitBucket();
        }
    }

    void flush()
    {
        if (framesTaken > 0 && valuesTaken > 0)
            emitBucket();
    }
};

} // namespace

WaveformAnalyzer::WaveformAnalyzer(std::uint32_t readChunkFrames, std::optional<QString> cacheDirectory)
    : m_readChunkFrames(std::max<std::uint32_t>(readChunkFrames, 1024))
    , m_cache(std::move(cacheDirectory))
{
}

WaveformAnalyzer::~WaveformAnalyzer() = default;

QCoro::Task<WaveformEnvelope> WaveformAnalyzer::analyze(QUrl url, std::int64_t maximumSampleCount,
                                                        std::stop_token stop)
{
    throwIfCancelled(stop);
    auto work = m_executor.run([this, url, maximumSampleCount, stop] {
        return runAnalysis(url, maximumSampleCount, {}, [&stop] { throwIfCancelled(stop); });
    });
    co_return co_await std::move(work);
}

AsyncStream<WaveformAnalysisUpdate> WaveformAnalyzer::analyzeProgressively(QUrl url, std::int64_t maximumSampleCount,
                                                                           std::int64_t coarseMaximumSampleCount)
{
    using Updates = AsyncStream<WaveformAnalysisUpdate>;
    auto [stream, updates] = Updates::make(StreamBuffering::newest(kBufferedUpdates));
    std::stop_source stop;
    // The consumer leaving (or the stream finishing) stops the analysis at its next check.
    updates.onTermination([stop]() mutable { stop.request_stop(); });
    const std::int64_t coarse = std::max<std::int64_t>(1, coarseMaximumSampleCount);
    auto job = [this, url, maximumSampleCount, coarse, updates, token = stop.get_token()] {
        const auto forward = [&](const WaveformAnalysisUpdate& update) {
            if (update.isFinal()) {
                updates.yield(update);
                return;
            }
            updates.yield(WaveformAnalysisUpdate(downsampled(update.envelope(), coarse),
                                                 std::clamp(update.progress(), 0.0, 1.0), false, update.source()));
        };
        try {
            runAnalysis(url, maximumSampleCount, forward, [&] { throwIfCancelled(token); });
            updates.finish();
        } catch (...) {
            updates.finish(std::current_exception());
        }
    };
    // Nobody awaits the hand-over: the job reports through the stream alone.
    m_executor.run(std::move(job));
    return std::move(stream);
}

WaveformEnvelope WaveformAnalyzer::runAnalysis(const QUrl& url, std::int64_t maximumSampleCount,
                                               const UpdateHandler& onUpdate, const std::function<void()>& checkpoint)
{
    const auto check = [&] {
        if (checkpoint)
            checkpoint();
    };
    const auto send = [&](WaveformAnalysisUpdate update) {
        if (onUpdate)
            onUpdate(update);
    };
    check();
    if (maximumSampleCount < 1)
        return WaveformEnvelope::empty();
    // A plain local path: the caller already holds whatever access the file needs.
    const QString path = url.toLocalFile();
    const WaveformCacheKey key {WaveformCache::contentFingerprint(path, check), maximumSampleCount};
    if (std::optional<WaveformEnvelope> hit = m_cache.memoryLookup(key)) {
        send(WaveformAnalysisUpdate(*hit, 1, true, WaveformAnalysisUpdate::Source::cache));
        return *hit;
    }
    if (std::optional<WaveformEnvelope> hit = m_cache.loadCachedEnvelope(key)) {
        m_cache.storeInMemoryCache(*hit, key);
        send(WaveformAnalysisUpdate(*hit, 1, true, WaveformAnalysisUpdate::Source::cache));
        return *hit;
    }

    audio::AudioFileReader reader(path);
    const std::int64_t length = reader.length();
    const double rate = reader.sampleRate();
    if (length <= 0 || reader.channelCount() == 0 || !(rate > 0))
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);

    WaveformBucketAccumulator accumulator;
    accumulator.bucketSize = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(static_cast<double>(length) / static_cast<double>(maximumSampleCount))));
    const std::int64_t chunk = std::min<std::int64_t>(length, m_readChunkFrames);
    audio::PlanarFloatBuffer buffer;
    try {
        buffer = audio::PlanarFloatBuffer(reader.channelCount(), chunk);
    } catch (const PlatformError&) {
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);
    }

    auto lastUpdate = std::chrono::steady_clock::now();
    bool sentPartial = false;
    while (reader.position() < length) {
        check();
        const std::int64_t frames = reader.read(buffer, chunk);
        if (frames == 0)
            break; // the decoder ended before the reported length: keep what was read
        accumulator.fold(buffer, frames);
        if (!onUpdate)
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (sentPartial && now - lastUpdate < kUpdateInterval)
            continue;
        lastUpdate = now;
        sentPartial = true;
        const std::int64_t done = std::min(reader.position(), length);
        send(WaveformAnalysisUpdate(
            WaveformEnvelope(accumulator.samples, static_cast<double>(done) / rate, rate, done),
            std::clamp(static_cast<double>(reader.position()) / static_cast<double>(length), 0.0, 1.0), false,
            WaveformAnalysisUpdate::Source::analysis));
    }
    accumulator.flush();

    WaveformEnvelope envelope(std::move(accumulator.samples), std::max(0.0, static_cast<double>(length) / rate), rate,
                              length);
    m_cache.storeInMemoryCache(envelope, key);
    m_cache.writeDiskRecord(key, envelope);
    send(WaveformAnalysisUpdate(envelope, 1, true, WaveformAnalysisUpdate::Source::analysis));
    return envelope;
}

} // namespace belvane
