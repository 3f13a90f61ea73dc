// The progressive analysis of the current document: coarse and final updates,
// the cache, superseded results, cancellation, failure and retry.
#include "tests/app/support/EditorViewModelFixture.h"

#include "BelvaneCore/concurrency/Cancelled.h"

#include <stdexcept>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

using Source = WaveformAnalysisUpdate::Source;

// Tests address the analyzer's fake streams by index. Stream n belongs to the nth call counted
// from 0, so a restarted or retried analysis in the same test reads from stream 1.
class EditorViewModelAnalysisTest : public EditorViewModelFixture {
protected:
    // The envelope is made for 60 seconds whatever document is loaded, and only the sample count
    // varies. Tests pass 4 samples for a partial result and leave the default 8 for a final one,
    // so comparing envelopes shows which update was applied.
    static WaveformAnalysisUpdate update(double progress, bool isFinal, Source source = Source::analysis,
                                         std::size_t samples = 8)
    {
        return WaveformAnalysisUpdate(FakeWaveformAnalyzer::envelopeFor(60.0, samples), progress, isFinal, source);
    }

    // Starts the analysis of a fresh 60-second document and lets its task begin.
    AudioDocument startOnDocument()
    {
        const AudioDocument song = document(60.0);
        seedProject(song, 30.0);
        // startAnalysis() only marks the state and schedules the task. Without the settle() after
        // it there would be no call to the analyzer yet, and so no stream 0 to push into.
        vm().analysis().startAnalysis();
        settle();
        return song;
    }

    // Yielding hands the value to the stream, and the consumer takes it up on a later turn. The
    // settle() belongs to the step, because assertions straight after the yield would still see
    // the old state.
    void push(std::size_t stream, const WaveformAnalysisUpdate& value)
    {
        analyzer->progressiveStream(stream).yield(value);
        settle();
    }
};

TEST_F(EditorViewModelAnalysisTest, StartsOnTheNextTurnWithBothSampleCounts)
{
    const AudioDocument song = document(60.0);
    seedProject(song, 30.0);
    vm().analysis().startAnalysis();
    // The flag and the task handle are already set here, before the event loop has turned, so the
    // view can show the analysis while the analyzer has not been called.
    EXPECT_TRUE(vm().analysis().isAnalyzing());
    EXPECT_TRUE(Access::task(vm(), Access::Task::analysis));
    EXPECT_TRUE(analyzer->progressiveCalls().empty()) << "the task body runs on the next turn";

    settle();
    ASSERT_EQ(analyzer->progressiveCalls().size(), 1U);
    EXPECT_EQ(analyzer->progressiveCalls()[0].path, song.url().toLocalFile());
    EXPECT_EQ(analyzer->progressiveCalls()[0].maximumSampleCount, 24000);
    EXPECT_EQ(analyzer->progressiveCalls()[0].coarseMaximumSampleCount, 2000);
}

TEST_F(EditorViewModelAnalysisTest, CoarseThenFinalUpdateMeasuresTheDurationOnTheSchedulersClock)
{
    startOnDocument();
    push(0, update(0.5, false, Source::analysis, 4));
    EXPECT_EQ(vm().analysis().envelope(), FakeWaveformAnalyzer::envelopeFor(60.0, 4));
    EXPECT_EQ(vm().analysis().analysisProgress(), 0.5);
    EXPECT_TRUE(vm().analysis().isAnalyzing());
    EXPECT_FALSE(vm().analysis().analysisDuration());

    // Virtual time has stood still since the start, so this step alone makes up the measured
    // duration: 1500 ms is reported as 1.5 seconds. The coarse update before it leaves the
    // duration empty.
    scheduler->advance(1500ms);
    // Read after the coarse update, so that the expected step of one counts the final envelope
    // alone.
    const std::uint64_t revisionBefore = vm().project().waveformRevision();
    push(0, update(1.0, true));
    EXPECT_EQ(vm().analysis().envelope(), FakeWaveformAnalyzer::envelopeFor(60.0, 8));
    EXPECT_EQ(vm().project().waveformRevision(), revisionBefore + 1);
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_FALSE(vm().analysis().isUsingCachedWaveform());
    EXPECT_EQ(vm().analysis().analysisDuration(), 1.5);
}

TEST_F(EditorViewModelAnalysisTest, CachedEnvelopeArrivesAtOnce)
{
    // Set before the start, so the final update is there on the consumer's first turn. The clock
    // does not move in this test, which gives a duration of 0.0 rather than an empty one.
    analyzer->setProgressiveUpdates({update(1.0, true, Source::cache)});
    startOnDocument();
    EXPECT_TRUE(vm().analysis().isUsingCachedWaveform());
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_EQ(vm().analysis().analysisDuration(), 0.0);
}

TEST_F(EditorViewModelAnalysisTest, UpdatesOfASupersededAnalysisAreDropped)
{
    startOnDocument();
    const AudioDocument other = document(90.0);
    seedProject(other, 30.0);
    vm().analysis().startAnalysis();
    settle();
    EXPECT_EQ(analyzer->terminatedStreams(), 1) << "the old consumer leaves its stream";

    const WaveformEnvelope before = vm().analysis().envelope();
    // The late update is a final one on purpose: if it were applied, it would end the running
    // analysis as well as replace the envelope, and both are checked below.
    EXPECT_NE(analyzer->progressiveStream(0).yield(update(1.0, true)), YieldResult::enqueued);
    settle();
    EXPECT_EQ(vm().analysis().envelope(), before);
    EXPECT_TRUE(vm().analysis().isAnalyzing()) << "the new analysis still runs";
}

TEST_F(EditorViewModelAnalysisTest, UpdateForAReplacedDocumentEndsTheAnalysisTask)
{
    startOnDocument();
    // Replaces the document without cancelling or restarting the analysis, so stream 0 still has
    // its consumer. The update pushed next is not final, so the consumer leaves because the
    // document no longer matches and not because the work is complete.
    vm().project().setDocument(document(90.0));
    const WaveformEnvelope before = vm().analysis().envelope();
    push(0, update(0.3, false));
    EXPECT_EQ(vm().analysis().envelope(), before);
    EXPECT_EQ(analyzer->terminatedStreams(), 1);
}

TEST_F(EditorViewModelAnalysisTest, CancelKeepsThePartialEnvelopeAndLeavesTheStreamAtOnce)
{
    startOnDocument();
    push(0, update(0.4, false, Source::analysis, 4));
    // Cancelling clears the flag, the task and the active id within the call. The consumer leaves
    // its stream only when the event loop runs, which is why that check comes after settle().
    vm().analysis().cancelAnalysis();
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_FALSE(Access::task(vm(), Access::Task::analysis));
    EXPECT_FALSE(Access::activeAnalysisID(vm()));

    settle();
    EXPECT_EQ(analyzer->terminatedStreams(), 1) << "stopping wakes the consumer without another update";
    EXPECT_EQ(vm().analysis().envelope(), FakeWaveformAnalyzer::envelopeFor(60.0, 4));
    EXPECT_EQ(vm().analysis().analysisProgress(), 0.4);
}

TEST_F(EditorViewModelAnalysisTest, FailureIsAMessageOfTheWaveformAreaAndRetryClearsIt)
{
    startOnDocument();
    // The exception's text is expected word for word as the message, umlaut included, and it
    // belongs to the analysis model instead of the window's alert.
    analyzer->progressiveStream(0).finish(std::make_exception_ptr(std::runtime_error("Die Datei ist beschädigt.")));
    settle();
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_EQ(vm().analysis().analysisErrorMessage(), QStringLiteral("Die Datei ist beschädigt."));
    EXPECT_FALSE(vm().alert());

    // The retry removes the message and marks the analysis as running in the same call. The second
    // call to the analyzer needs the settle() that follows.
    vm().analysis().retryAnalysis();
    EXPECT_FALSE(vm().analysis().analysisErrorMessage());
    EXPECT_TRUE(vm().analysis().isAnalyzing());
    settle();
    EXPECT_EQ(analyzer->progressiveCalls().size(), 2U);
}

TEST_F(EditorViewModelAnalysisTest, CancellationFromTheStreamEndsWithoutAMessage)
{
    startOnDocument();
    // Ends the stream with an exception just as a failure does, and only the type differs:
    // Cancelled must not turn into an error message.
    analyzer->progressiveStream(0).finish(std::make_exception_ptr(Cancelled()));
    settle();
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_FALSE(vm().analysis().analysisErrorMessage());
}

TEST_F(EditorViewModelAnalysisTest, RetryNeedsADocumentAndNoRunningAnalysis)
{
    vm().analysis().retryAnalysis();
    settle();
    EXPECT_TRUE(analyzer->progressiveCalls().empty());

    // With an analysis running, the retry must not add a call. The count stays at the one made by
    // startOnDocument().
    startOnDocument();
    vm().analysis().retryAnalysis();
    settle();
    EXPECT_EQ(analyzer->progressiveCalls().size(), 1U);
}

TEST_F(EditorViewModelAnalysisTest, RestoreStyleStartKeepsTheMeasuredDuration)
{
    startOnDocument();
    scheduler->advance(2000ms);
    push(0, update(1.0, true));
    ASSERT_EQ(vm().analysis().analysisDuration(), 2.0);

    // The second run takes 500 ms on the virtual clock, so a new measurement would show 0.5. The
    // value stays at 2.0 both at the start and after the final update on stream 1.
    vm().analysis().startAnalysisOfCurrentDocument();
    EXPECT_EQ(vm().analysis().analysisDuration(), 2.0);
    settle();
    scheduler->advance(500ms);
    push(1, update(1.0, true));
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_EQ(vm().analysis().analysisDuration(), 2.0);
}

TEST_F(EditorViewModelAnalysisTest, StreamEndingWithoutFinalUpdateEndsTheAnalysis)
{
    startOnDocument();
    push(0, update(0.5, false));
    // Finishing without an exception after an update at 0.5 counts as an ordinary end. Export must
    // then be available again, since a flag left set would keep it blocked as analyzing.
    analyzer->progressiveStream(0).finish();
    settle();
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_FALSE(vm().analysis().analysisErrorMessage());
    EXPECT_TRUE(vm().availability(ProjectOperation::exportAudio).isAvailable());
}

TEST_F(EditorViewModelAnalysisTest, WithoutDocumentNothingStarts)
{
    // No settle() is needed, because the start is refused within the call and leaves neither a
    // flag nor a task.
    vm().analysis().startAnalysis();
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_FALSE(Access::task(vm(), Access::Task::analysis));
}

} // namespace
} // namespace belvane::test
