#pragma once

#include "BelvaneCore/concurrency/AsyncStream.h"
#include "BelvaneCore/domain/WaveformAnalysisUpdate.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QCoro/QCoroTask>
#include <QUrl>

#include <cstdint>
#include <stop_token>

namespace belvane {

// Measures a file's waveform (implemented by WaveformAnalyzer).
class WaveformAnalyzing {
public:
    virtual ~WaveformAnalyzing() = default;

    // The envelope with at most maximumSampleCount samples; throws on failure,
    // Cancelled when stop fires.
    virtual QCoro::Task<WaveformEnvelope> analyze(QUrl url, std::int64_t maximumSampleCount,
                                                  std::stop_token stop)
        = 0;

    // Returns at once a stream of updates that ends normally or with an error.
    // Its consumer ends the work by stopping or by dropping the stream. The
    // default runs analyze() once and sends a single final update; the coarse
    // count is unused there.
    virtual AsyncStream<WaveformAnalysisUpdate> analyzeProgressively(
        QUrl url, std::int64_t maximumSampleCount, std::int64_t coarseMaximumSampleCount);
};

} // namespace belvane
