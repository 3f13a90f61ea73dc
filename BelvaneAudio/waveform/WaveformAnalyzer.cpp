/*
 * Turns an audio file into a waveform envelope, from a cache where one has it and by decoding
 * otherwise. Both asynchronous entry points queue runAnalysis() on the one executor; the
 * progressive one also forwards its updates into a stream. runAnalysis() fingerprints the file,
 * asks the memory cache and then the disk cache, and failing both decodes the frames into buckets
 * and stores the result. Cancellation travels as an exception out of the checkpoint callback, so a
 * run that a checkpoint ends while decoding stores nothing.
 */
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/waveform/WaveformEnvelopeOperations.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <system_error>
#include <utility>

namespace belvane {

namespace {

using audio::downsampled;

constexpr auto kUpdateInterval = std::chrono::milliseconds(150);
// Undelivered updates the progressive stream keeps; older ones give way.
constexpr std::size_t kBufferedUpdates = 4;

// Partial updates to `send`: at most one per interval, each after more frames
// were decoded than for the one before.
class PartialUpdates {
public:
    PartialUpdates(const WaveformAnalyzer::UpdateHandler& send, std::int64_t length, double rate)
        : m_send(send)
        , m_length(length)
        , m_rate(rate)
    {
    }

    // None without a handler.
    FoldProgress progress()
    {
        if (!m_send)
            return {};
        // Both callbacks hold this object's address, so it must outlive the fold that calls them;
        // runAnalysis() keeps it as a local across that call.
        return {[this](std::int64_t decoded) { return wanted(decoded); },
                [this](const FoldedFrames& folded) { report(folded); }};
    }

private:
    bool wanted(std::int64_t decoded) const
    {
        // The first update needs only some decoded frames; later ones also wait for the interval.
        return decoded > m_lastDecoded
            && (!m_sent || std::chrono::steady_clock::now() - m_lastUpdate >= kUpdateInterval);
    }

    void report(const FoldedFrames& folded)
    {
        // The envelope covers the gapless prefix, while progress counts decoded frames wherever
        // they lie. With a length of 1,000,000, a prefix of 200,000 and 600,000 frames decoded,
        // the envelope spans 200,000 frames and progress is 0.6.
        const std::int64_t done = std::min(folded.prefixFrames, m_length);
        const double progress = static_cast<double>(folded.decodedFrames) / static_cast<double>(m_length);
        const WaveformAnalysisUpdate update(
            WaveformEnvelope(folded.samples, static_cast<double>(done) / m_rate, m_rate, done),
            std::clamp(progress, 0.0, 1.0), false, WaveformAnalysisUpdate::Source::analysis);
        // The rhythm counts from the hand-over itself, whatever building the update took.
        m_lastUpdate = std::chrono::steady_clock::now();
        m_sent = true;
        m_lastDecoded = folded.decodedFrames;
        m_send(update);
    }

    const WaveformAnalyzer::UpdateHandler& m_send;
    std::int64_t m_length = 0;
    double m_rate = 0;
    std::chrono::steady_clock::time_point m_lastUpdate = std::chrono::steady_clock::now();
    bool m_sent = false;
    std::int64_t m_lastDecoded = 0;
};

// A decoder may end a few codec frames before the container's length says; a
// reading that ends further short (a damaged or cut file) reports what it read.
std::int64_t analysedLength(std::int64_t length, std::int64_t decoded, double rate)
{
    // The tolerance is a tenth of a second but at least 4096 frames: 4800 at 48,000 Hz, 4096 at
    // 22,050 Hz. For 480,000 frames at 48,000 Hz, a reading of 476,000 keeps the full length, and
    // one of 470,000 gives 470,000.
    const std::int64_t tolerance = std::max<std::int64_t>(4096, static_cast<std::int64_t>(rate / 10));
    return length - decoded > tolerance ? decoded : length;
}

FoldedFrames fold(audio::AudioFileReader& reader, const FoldLayout& layout, const std::function<void()>& checkpoint,
                  const FoldProgress& progress)
{
    if (layout.stretches.size() > 1) {
        try {
            return foldSideBySide(reader, layout, checkpoint, progress);
        } catch (const std::system_error&) {
            // No threads to be had: one reading from the start gives the same envelope.
        }
    }
    // Bucket and chunk sizes carry over from the plan, because samples agree between two readings
    // only when the chunks are cut at the same frames.
    const FoldLayout whole {{{0, reader.length()}}, layout.bucketSize, layout.chunkFrames};
    return foldInOrder(reader, whole, checkpoint, progress);
}

} // namespace

WaveformAnalyzer::WaveformAnalyzer(std::uint32_t readChunkFrames, std::optional<QString> cacheDirectory,
                                   WaveformParallelism parallelism)
    : m_readChunkFrames(std::max<std::uint32_t>(readChunkFrames, 1024))
    , m_parallelism(parallelism)
    , m_cache(std::move(cacheDirectory))
{
}

WaveformAnalyzer::~WaveformAnalyzer() = default;

QCoro::Task<WaveformEnvelope> WaveformAnalyzer::analyze(QString path, std::int64_t maximumSampleCount,
                                                        std::stop_token stop)
{
    // A request already stopped ends here without queueing; one stopped while it waits ends at the
    // first check in runAnalysis().
    throwIfCancelled(stop);
    auto work = m_executor.run([this, path, maximumSampleCount, stop] {
        return runAnalysis(path, maximumSampleCount, {}, [&stop] { throwIfCancelled(stop); });
    });
    co_return co_await std::move(work);
}

AsyncStream<WaveformAnalysisUpdate> WaveformAnalyzer::analyzeProgressively(QString path,
                                                                           std::int64_t maximumSampleCount,
                                                                           std::int64_t coarseMaximumSampleCount)
{
    using Updates = AsyncStream<WaveformAnalysisUpdate>;
    auto [stream, updates] = Updates::make(StreamBuffering::newest(kBufferedUpdates));
    std::stop_source stop;
    // The consumer leaving (or the stream finishing) stops the analysis at its next check.
    updates.onTermination([stop]() mutable { stop.request_stop(); });
    const std::int64_t coarse = std::max<std::int64_t>(1, coarseMaximumSampleCount);
    // The job owns its path, stream handle and stop token, since this function returns without
    // waiting for it.
    auto job = [this, path, maximumSampleCount, coarse, updates, token = stop.get_token()] {
        const auto forward = [&](const WaveformAnalysisUpdate& update) {
            // The final update passes at full resolution; the partial ones below are thinned
            // first.
            if (update.isFinal()) {
                updates.yield(update);
                return;
            }
            updates.yield(WaveformAnalysisUpdate(downsampled(update.envelope(), coarse),
                                                 std::clamp(update.progress(), 0.0, 1.0), false, update.source()));
        };
        try {
            runAnalysis(path, maximumSampleCount, forward, [&] { throwIfCancelled(token); });
            updates.finish();
        } catch (...) {
            // Cancellation ends the stream this way too, like other errors, so no exception is
            // lost in the task that nobody awaits.
            updates.finish(std::current_exception());
        }
    };
    // Nobody awaits the hand-over: the job reports through the stream alone.
    m_executor.run(std::move(job));
    return std::move(stream);
}

WaveformEnvelope WaveformAnalyzer::runAnalysis(const QString& path, std::int64_t maximumSampleCount,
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
    // A request for no samples gets an empty envelope without touching the file, and sends no
    // update.
    if (maximumSampleCount < 1)
        return WaveformEnvelope::empty();
    // The fingerprint is taken anew for each request, even one that memory can answer, so that a
    // file changed on disk is noticed.
    const WaveformCacheKey key {WaveformCache::contentFingerprint(path, check), maximumSampleCount};
    if (std::optional<WaveformEnvelope> hit = m_cache.memoryLookup(key)) {
        send(WaveformAnalysisUpdate(*hit, 1, true, WaveformAnalysisUpdate::Source::cache));
        return *hit;
    }
    if (std::optional<WaveformEnvelope> hit = m_cache.loadCachedEnvelope(key)) {
        // A disk hit moves into memory, so the next request for this key need not parse the record
        // again.
        m_cache.storeInMemoryCache(*hit, key);
        send(WaveformAnalysisUpdate(*hit, 1, true, WaveformAnalysisUpdate::Source::cache));
        return *hit;
    }

    audio::AudioFileReader reader(path);
    const std::int64_t length = reader.length();
    const double rate = reader.sampleRate();
    // Written as a negation so that a NaN rate is refused as well.
    if (length <= 0 || reader.channelCount() == 0 || !(rate > 0))
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);

    // Rounding up keeps the sample count within the maximum. For 1,000,001 frames and 1000 samples
    // the bucket is 1001 frames, which gives 1000 buckets with the last one short; rounding down
    // to 1000 would give 1001.
    const std::int64_t bucketSize = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil(static_cast<double>(length) / static_cast<double>(maximumSampleCount))));
    const FoldLayout layout {planStretches(length, rate, bucketSize, reader.codecName(), m_parallelism), bucketSize,
                             std::min<std::int64_t>(length, m_readChunkFrames)};

    PartialUpdates partials(onUpdate, length, rate);
    FoldedFrames folded = fold(reader, layout, check, partials.progress());
    if (folded.prefixFrames <= 0)
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);

    // The prefix counts here, not the total decoded, because the samples describe an unbroken run
    // from the start.
    const std::int64_t frames = analysedLength(length, folded.prefixFrames, rate);
    WaveformEnvelope envelope(std::move(folded.samples), static_cast<double>(frames) / rate, rate, frames);
    // Storing comes before the final update, so a handler that throws there does not cost the
    // finished result.
    m_cache.storeInMemoryCache(envelope, key);
    m_cache.writeDiskRecord(key, envelope);
    send(WaveformAnalysisUpdate(envelope, 1, true, WaveformAnalysisUpdate::Source::analysis));
    return envelope;
}

} // namespace belvane
