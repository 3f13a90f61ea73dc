#pragma once

#include "BelvaneCore/concurrency/AsyncStream.h"
#include "BelvaneCore/domain/WaveformAnalysisUpdate.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <stop_token>

namespace belvane {

// Measures the waveform of a local file, named by its path (implemented by
// WaveformAnalyzer).
class WaveformAnalyzing {
public:
    virtual ~WaveformAnalyzing() = default;

    // The envelope with at most maximumSampleCount samples; throws on failure,
    // Cancelled when stop fires.
    virtual QCoro::Task<WaveformEnvelope> analyze(QString path, std::int64_t maximumSampleCount,
                                                  std::stop_token stop)
        = 0;

    // Returns at once a stream of updates that ends normally or with an error.
    // Its consumer ends the work by stopping or by dropping the stream. The
    // default runs analyze() once and sends a single final update; the coarse
    // count is unused there.
    virtual AsyncStream<WaveformAnalysisUpdate> analyzeProgressively(
        QString path, std::int64_t maximumSampleCount, std::int64_t coarseMaximumSampleCount);
};

} // namespace belvane
