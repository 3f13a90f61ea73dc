#pragma once

#include "BelvaneCore/services/WaveformAnalyzing.h"
#include "tests/support/fakes/Gate.h"
#include "tests/support/fakes/Script.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace belvane::test {

// Analyzer for view-model tests.
// analyze(): scripted envelopes (fallback envelopeFor(60 s)), held by its gate.
// analyzeProgressively(): each call opens a stream (newest 4, as the real
// analyzer) that the test drives through progressiveStream(i); updates set with
// setProgressiveUpdates() are sent at once and the stream then finishes (a cache
// hit). useDefaultProgressive(true) runs the interface's own default instead.
class FakeWaveformAnalyzer : public WaveformAnalyzing {
public:
    using Updates = AsyncStream<WaveformAnalysisUpdate>;

    struct AnalyzeCall {
        QString path;
        std::int64_t maximumSampleCount;
    };
    struct ProgressiveCall {
        QString path;
        std::int64_t maximumSampleCount;
        std::int64_t coarseMaximumSampleCount;
    };

    FakeWaveformAnalyzer();

    QCoro::Task<WaveformEnvelope> analyze(QString path, std::int64_t maximumSampleCount,
                                          std::stop_token stop) override;
    Updates analyzeProgressively(QString path, std::int64_t maximumSampleCount,
                                 std::int64_t coarseMaximumSampleCount) override;

    Script<WaveformEnvelope>& analyzeResults() { return m_analyzeResults; }
    Gate& analyzeGate() { return m_analyzeGate; }
    const std::vector<AnalyzeCall>& analyzeCalls() const { return m_analyzeCalls; }
    // Calls whose stop fired while they waited.
    int cancelledAnalyses() const { return m_cancelledAnalyses; }

    void useDefaultProgressive(bool enabled) { m_useDefaultProgressive = enabled; }
    void setProgressiveUpdates(std::vector<WaveformAnalysisUpdate> updates);
    const std::vector<ProgressiveCall>& progressiveCalls() const { return m_progressiveCalls; }
    Updates::Continuation& progressiveStream(std::size_t index) { return m_progressiveStreams.at(index); }
    // Streams of this fake whose consumer is gone or that finished.
    int terminatedStreams() const { return *m_terminatedStreams; }

    static WaveformEnvelope envelopeFor(double duration, std::size_t sampleCount = 8);

private:
    Script<WaveformEnvelope> m_analyzeResults { "analyze" };
    Gate m_analyzeGate;
    std::vector<AnalyzeCall> m_analyzeCalls;
    int m_cancelledAnalyses = 0;
    bool m_useDefaultProgressive = false;
    std::optional<std::vector<WaveformAnalysisUpdate>> m_progressiveUpdates;
    std::vector<ProgressiveCall> m_progressiveCalls;
    std::vector<Updates::Continuation> m_progressiveStreams;
    std::shared_ptr<std::atomic<int>> m_terminatedStreams = std::make_shared<std::atomic<int>>(0);
};

} // namespace belvane::test
