#include "BelvaneCore/services/WaveformAnalyzing.h"

#include <exception>
#include <utility>

namespace belvane {

namespace {

using Updates = AsyncStream<WaveformAnalysisUpdate>;

// Takes its inputs by value so the frame owns everything it touches.
QCoro::Task<> forwardAnalysis(QCoro::Task<WaveformEnvelope> analysis, Updates::Continuation updates)
{
    try {
        WaveformEnvelope envelope = co_await std::move(analysis);
        updates.yield(WaveformAnalysisUpdate(std::move(envelope), 1.0, true,
                                             WaveformAnalysisUpdate::Source::analysis));
        updates.finish();
    } catch (...) {
        updates.finish(std::current_exception());
    }
}

} // namespace

AsyncStream<WaveformAnalysisUpdate> WaveformAnalyzing::analyzeProgressively(
    QString path, std::int64_t maximumSampleCount, std::int64_t)
{
    auto [stream, updates] = Updates::make(StreamBuffering::unbounded());
    std::stop_source stop;
    // However the stream ends (finished, consumer gone, consumer stopped), the analysis stops.
    updates.onTermination([stop]() mutable { stop.request_stop(); });
    // The call starts the analysis now, so the forwarding task never needs this
    // object after it returns.
    forwardAnalysis(analyze(std::move(path), maximumSampleCount, stop.get_token()), updates);
    return std::move(stream);
}

} // namespace belvane
