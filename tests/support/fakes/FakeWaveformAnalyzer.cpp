/*
 * Serves whole envelopes through a gate and a script, and progressive updates through streams
 * whose sending ends are kept for the test.
 */
#include "tests/support/fakes/FakeWaveformAnalyzer.h"

#include "BelvaneCore/concurrency/Cancelled.h"

#include <utility>

namespace belvane::test {

FakeWaveformAnalyzer::FakeWaveformAnalyzer()
{
    m_analyzeResults.setFallback([] { return envelopeFor(60.0); });
}

QCoro::Task<WaveformEnvelope> FakeWaveformAnalyzer::analyze(QString path, std::int64_t maximumSampleCount,
                                                           std::stop_token stop)
{
    m_analyzeCalls.push_back({ path, maximumSampleCount });
    try {
        co_await m_analyzeGate.pass(stop);
    } catch (const GateGone&) {
        throw;
    } catch (const Cancelled&) {
        ++m_cancelledAnalyses;
        throw;
    }
    // Outside the try, so a stop noticed only here ends the call without counting as one that
    // fired during the wait.
    throwIfCancelled(stop);
    co_return m_analyzeResults.next();
}

FakeWaveformAnalyzer::Updates FakeWaveformAnalyzer::analyzeProgressively(
    QString path, std::int64_t maximumSampleCount, std::int64_t coarseMaximumSampleCount)
{
    m_progressiveCalls.push_back({ path, maximumSampleCount, coarseMaximumSampleCount });
    // This path stores no stream, so progressiveStream() indexes count only the calls made with
    // the default switched off.
    if (m_useDefaultProgressive)
        return WaveformAnalyzing::analyzeProgressively(path, maximumSampleCount, coarseMaximumSampleCount);

    auto [stream, updates] = Updates::make(StreamBuffering::newest(4));
    // The handler shares ownership of the counter and doesn't hold the fake, so a stream that
    // outlives the fake can still count its end.
    updates.onTermination([counter = m_terminatedStreams] { ++*counter; });
    m_progressiveStreams.push_back(updates);
    // A list that was set but is empty still finishes the stream at once.
    if (m_progressiveUpdates) {
        for (const auto& update : *m_progressiveUpdates)
            updates.yield(update);
        updates.finish();
    }
    // A structured binding is not moved implicitly on return.
    return std::move(stream);
}

void FakeWaveformAnalyzer::setProgressiveUpdates(std::vector<WaveformAnalysisUpdate> updates)
{
    m_progressiveUpdates = std::move(updates);
}

WaveformEnvelope FakeWaveformAnalyzer::envelopeFor(double duration, std::size_t sampleCount)
{
    std::vector<WaveformSample> samples(sampleCount, WaveformSample(0.5F, 0.25F));
    // The frame count drops any fraction: 60 s gives 2,646,000 frames.
    return WaveformEnvelope(std::move(samples), duration, 44100.0,
                            static_cast<std::int64_t>(duration * 44100.0));
}

} // namespace belvane::test
