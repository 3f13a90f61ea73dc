#pragma once

#include "BelvaneAudio/waveform/WaveformCache.h"
#include "BelvaneAudio/waveform/WaveformStretchReading.h"
#include "BelvaneCore/concurrency/SerialExecutor.h"
#include "BelvaneCore/domain/WaveformAnalysisUpdate.h"
#include "BelvaneCore/services/WaveformAnalyzing.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace belvane {

// Reads an audio file once in chunks and reduces it to an envelope of at most
// a requested number of samples (peak and RMS of equal stretches), answering
// repeated requests from its memory and disk caches. A long MP3 is decoded as
// several stretches side by side (see WaveformParallelism); the envelope is
// the one a reading from start to end gives. Built on the FFmpeg layer
// (AudioFileReader). Every analysis runs on the analyzer's one worker thread,
// one at a time; the caches live there too.
class WaveformAnalyzer : public WaveformAnalyzing {
public:
    using UpdateHandler = std::function<void(const WaveformAnalysisUpdate&)>;

    // Stores the larger of readChunkFrames and 1024; the application passes 65536.
    explicit WaveformAnalyzer(std::uint32_t readChunkFrames = 65536,
                              std::optional<QString> cacheDirectory = std::nullopt,
                              WaveformParallelism parallelism = WaveformParallelism::standard());
    // Waits for the analysis that runs; a queued one whose stream is gone ends at its first check.
    ~WaveformAnalyzer() override;

    // Throws what runAnalysis() throws, Cancelled when stop fires.
    QCoro::Task<WaveformEnvelope> analyze(QString path, std::int64_t maximumSampleCount, std::stop_token stop) override;

    // Returns at once a stream that keeps the 4 newest undelivered updates:
    // partial ones reduced to max(1, coarseMaximumSampleCount) samples, then
    // the final one (or one final update from a cache). It ends with the
    // analysis's error, if any. Ending the stream for the consumer (stopping
    // next() or dropping the stream) stops the analysis at its next check;
    // nothing is cached then.
    AsyncStream<WaveformAnalysisUpdate> analyzeProgressively(QString path, std::int64_t maximumSampleCount,
                                                             std::int64_t coarseMaximumSampleCount) override;

    // The whole analysis, blocking on the calling thread; only for callers
    // that never use the asynchronous operations of the same analyzer at the
    // same time (its caches are not locked). Partial updates (source analysis,
    // at most one per 0.15 s, the samples decoded without a gap from the
    // file's start, progress as the share of all frames decoded) and one final
    // update go to onUpdate when given; `checkpoint` runs at the start, before
    // each fingerprint stretch and before each chunk (side by side: after each
    // chunk of any stretch and at least every 20 ms), and throws to cancel.
    // Throws what the file or its decoder reports, AudioDocumentError
    // unreadable for audio without frames and for a decoder that delivers
    // none. A decoder that ends well short of the length gives the envelope of
    // what it delivered, with that duration and frame count.
    WaveformEnvelope runAnalysis(const QString& path, std::int64_t maximumSampleCount,
                                 const UpdateHandler& onUpdate = {}, const std::function<void()>& checkpoint = {});

    std::uint32_t readChunkFrames() const { return m_readChunkFrames; }
    const WaveformCache& cache() const { return m_cache; }

private:
    std::uint32_t m_readChunkFrames = 65536;
    WaveformParallelism m_parallelism;
    WaveformCache m_cache;
    // Last, so it is gone (its work finished) before the caches it uses.
    SerialExecutor m_executor;
};

} // namespace belvane
