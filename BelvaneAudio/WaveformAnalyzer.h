#pragma once

#include "BelvaneAudio/WaveformCache.h"
#include "BelvaneCore/WaveformAnalysisUpdate.h"
#include "BelvaneCore/WaveformEnvelope.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace belvane {

// Reads an audio file once, start to end, in chunks, and reduces it to an
// envelope of at most a requested number of samples (peak and RMS of equal
// stretches), answering repeated requests from its memory and disk caches.
// Built on the FFmpeg layer (AudioFileReader). Not thread-safe: every call runs
// on the analyzer's one executor.
class WaveformAnalyzer {
public:
    using UpdateHandler = std::function<void(const WaveformAnalysisUpdate&)>;

    // Stores the larger of readChunkFrames and 1024; the application passes 65536.
    explicit WaveformAnalyzer(std::uint32_t readChunkFrames = 65536,
                              std::optional<QString> cacheDirectory = std::nullopt);

    // The whole analysis, blocking. Partial updates (source analysis, at most
    // one per 0.15 s) and one final update go to onUpdate when given;
    // `checkpoint` runs at the start, before each fingerprint stretch and before
    // each chunk, and throws to cancel. Throws what the file or its decoder
    // reports, AudioDocumentError unreadable for audio without frames.
    WaveformEnvelope runAnalysis(const QUrl& url, std::int64_t maximumSampleCount, const UpdateHandler& onUpdate = {},
                                 const std::function<void()>& checkpoint = {});

    std::uint32_t readChunkFrames() const { return m_readChunkFrames; }
    const WaveformCache& cache() const { return m_cache; }

private:
    std::uint32_t m_readChunkFrames = 65536;
    WaveformCache m_cache;
};

} // namespace belvane
