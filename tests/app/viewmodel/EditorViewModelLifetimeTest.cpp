// The end of a view model: every task is told to stop, tasks suspended in a
// wait wake later and touch nothing, and file access ends with the last holder.
#include "tests/app/support/EditorViewModelFixture.h"

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

using EditorViewModelLifetimeTest = EditorViewModelFixture;
using Task = EditorViewModelTestAccess::Task;

// Destroys view models while their work is suspended in a scheduler sleep or at a fake's gate,
// then lets the fakes go on so that late coroutines resume without their owner. Stop tokens,
// pending sleeps, ended streams and open file counts show whether everything was let go. The
// coroutine here sleeps for an hour that no test lets pass, so a stop request is what ends it.
QCoro::Task<> sleepUntilStopped(std::shared_ptr<Scheduler> scheduler, std::stop_token stop)
{
    co_await scheduler->sleep(1h, stop);
}

TEST_F(EditorViewModelLifetimeTest, DestructionStopsAllNineTasks)
{
    const std::vector<Task> all = {Task::analysis,     Task::device,    Task::progress,
                                   Task::playbackEnd,  Task::seek,      Task::recoverySave,
                                   Task::recording,    Task::recordingStop, Task::exportAudio};
    std::vector<std::stop_token> tokens;
    for (const Task which : all) {
        auto task = spawn([scheduler = scheduler](std::stop_token stop) { return sleepUntilStopped(scheduler, stop); });
        // Copied out before the task moves into the view model, because the token stays readable
        // after the task is gone.
        tokens.push_back(task->stopToken());
        Access::task(vm(), which) = std::move(task);
    }
    settle();
    // Without this check, the zero at the end would also hold for tasks that had not begun to
    // sleep.
    EXPECT_EQ(scheduler->pendingSleeps(), all.size());

    destroyViewModel();
    for (const auto& token : tokens)
        EXPECT_TRUE(token.stop_requested());
    EXPECT_EQ(scheduler->pendingSleeps(), 0U);
}

TEST_F(EditorViewModelLifetimeTest, ViewModelsDestroyedMidWaitLeaveNothingBehind)
{
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        makeViewModel();
        const AudioDocument song = document(60.0);
        seedProject(song, 30.0);
        vm().analysis().startAnalysis();
        markChanged();
        vm().recovery().scheduleRecoverySave();
        settle();
        if (round % 2 == 1) {
            // The save is inside the store when the view model goes.
            recovery->saveGate().hold();
            scheduler->advance(450ms);
            EXPECT_EQ(recovery->saveGate().waiting(), 1);
        }
        destroyViewModel();

        recovery->saveGate().release();
        const std::size_t stream = analyzer->progressiveCalls().size() - 1;
        analyzer->progressiveStream(stream).yield(
            WaveformAnalysisUpdate(FakeWaveformAnalyzer::envelopeFor(60.0), 1.0, true, WaveformAnalysisUpdate::Source::analysis));
        scheduler->advance(1s);
        settle();
    }
    EXPECT_EQ(analyzer->terminatedStreams(), 25);
    EXPECT_EQ(recovery->saveCalls().size(), 12U) << "only the saves already inside the store ran";
}

TEST_F(EditorViewModelLifetimeTest, ViewModelDestroyedInsideHeldPreviewOpenOrDiscardWaitsIsNeverTouched)
{
    struct Case {
        const char* name;
        Gate& gate;
        std::function<void()> begin;
    };
    const std::vector<Case> cases = {
        {"a start held in play", previewer->playGate(), [this] { run(vm().preview().startPreview()); }},
        {"a seek held in the player", previewer->seekGate(),
         [this] {
             previewer->seekGate().release();
             run(vm().preview().startPreview());
             previewer->seekGate().hold();
             vm().preview().seek(12.0);
             settle();
         }},
        {"a monitor held reading the position", previewer->currentTimeGate(),
         [this] { run(vm().preview().startPreview()); }},
        {"an open held in the inspection", importer->inspectGate(),
         [this] {
             const QUrl url = QUrl::fromLocalFile(QStringLiteral("/music/other.wav"));
             run(Access::openFile(vm(), url));
         }},
        {"a discard held in the clear", recovery->clearGate(), [this] { run(Access::discardProject(vm())); }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        makeViewModel();
        seedProject(document(60.0), 30.0);
        row.gate.hold();
        row.begin();
        EXPECT_EQ(row.gate.waiting(), 1);
        destroyViewModel();
        row.gate.release();
        scheduler->advance(1s);
        settle();
    }
}

} // namespace
} // namespace belvane::test
