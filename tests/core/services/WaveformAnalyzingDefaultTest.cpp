/*
 * Checks the progressive analysis that a WaveformAnalyzing service gets by default from its plain
 * analyze call. A success must give one final update and then the end of the stream, a failure
 * only its error. Stopping the reader or dropping the stream must cancel the analysis behind it,
 * which a held gate keeps unfinished in the meantime.
 */
#include "BelvaneCore/services/WaveformAnalyzing.h"
#include "tests/support/RunTask.h"
#include "tests/support/fakes/FakeWaveformAnalyzer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace belvane {
namespace {

using test::runTask;
using test::waitUntil;

struct AnalysisFailed : std::runtime_error {
    AnalysisFailed()
        : std::runtime_error("analysis failed")
    {
    }
};

// Takes the stream by value, so the coroutine owns it while suspended. It ends when next() gives
// nullopt; an error from the stream leaves through the returned task.
QCoro::Task<std::vector<WaveformAnalysisUpdate>> drain(AsyncStream<WaveformAnalysisUpdate> stream)
{
    std::vector<WaveformAnalysisUpdate> updates;
    while (auto update = co_await stream.next())
        updates.push_back(std::move(*update));
    co_return updates;
}

const QString kSong = QStringLiteral("/music/song.mp3");

TEST(WaveformAnalyzingDefaultTest, SendsOneFinalUpdateFromAnalyzeAndEnds)
{
    test::FakeWaveformAnalyzer analyzer;
    // With this set, analyzeProgressively goes through analyze, which is why the scripted envelope
    // and the recorded call below belong to analyze.
    analyzer.useDefaultProgressive(true);
    const WaveformEnvelope envelope = test::FakeWaveformAnalyzer::envelopeFor(42.0, 3);
    analyzer.analyzeResults().push(envelope);

    const auto updates = runTask(drain(analyzer.analyzeProgressively(kSong, 2000, 200)));

    ASSERT_EQ(updates.size(), 1U);
    EXPECT_EQ(updates[0].envelope(), envelope);
    EXPECT_EQ(updates[0].progress(), 1.0);
    EXPECT_TRUE(updates[0].isFinal());
    EXPECT_EQ(updates[0].source(), WaveformAnalysisUpdate::Source::analysis);
    ASSERT_EQ(analyzer.analyzeCalls().size(), 1U);
    EXPECT_EQ(analyzer.analyzeCalls()[0].path, kSong);
    EXPECT_EQ(analyzer.analyzeCalls()[0].maximumSampleCount, 2000);
}

TEST(WaveformAnalyzingDefaultTest, AFailedAnalysisEndsTheStreamWithItsErrorAndNoUpdate)
{
    test::FakeWaveformAnalyzer analyzer;
    analyzer.useDefaultProgressive(true);
    analyzer.analyzeResults().pushError(AnalysisFailed());

    auto stream = analyzer.analyzeProgressively(kSong, 2000, 200);
    EXPECT_THROW(runTask(drain(std::move(stream))), AnalysisFailed);
}

TEST(WaveformAnalyzingDefaultTest, StoppingTheConsumerCancelsTheAnalysis)
{
    test::FakeWaveformAnalyzer analyzer;
    analyzer.useDefaultProgressive(true);
    analyzer.analyzeGate().hold();

    auto stream = analyzer.analyzeProgressively(kSong, 2000, 200);
    std::stop_source consumer;
    // Two levels tell two states apart: the outer is empty until next() returns, the inner is
    // empty when the stream ended without an update.
    std::optional<std::optional<WaveformAnalysisUpdate>> received;
    // Everything is passed as a parameter, because a coroutine keeps copies of those; captures
    // would stay in the lambda object.
    auto consume = [](AsyncStream<WaveformAnalysisUpdate> s, std::stop_token stop,
                      std::optional<std::optional<WaveformAnalysisUpdate>>* out) -> QCoro::Task<> {
        *out = co_await s.next(stop);
    };
    auto task = consume(std::move(stream), consumer.get_token(), &received);
    ASSERT_TRUE(waitUntil([&] { return analyzer.analyzeGate().waiting() == 1; }));

    consumer.request_stop();
    ASSERT_TRUE(waitUntil([&] { return received.has_value(); }));
    EXPECT_EQ(*received, std::nullopt);
    // Waited for separately, since the reader may return before the analysis has noticed the
    // cancellation.
    EXPECT_TRUE(waitUntil([&] { return analyzer.cancelledAnalyses() == 1; }));
}

TEST(WaveformAnalyzingDefaultTest, DroppingTheStreamCancelsTheAnalysis)
{
    test::FakeWaveformAnalyzer analyzer;
    analyzer.useDefaultProgressive(true);
    analyzer.analyzeGate().hold();
    {
        // Nobody calls next() here, yet the analysis reaches its gate, so it starts without a
        // reader. Leaving the block destroys the stream, and that alone must cancel it.
        auto stream = analyzer.analyzeProgressively(kSong, 2000, 200);
        ASSERT_TRUE(waitUntil([&] { return analyzer.analyzeGate().waiting() == 1; }));
    }
    EXPECT_TRUE(waitUntil([&] { return analyzer.cancelledAnalyses() == 1; }));
}

} // namespace
} // namespace belvane
