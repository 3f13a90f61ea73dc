// The preview: where it starts, the playhead following the player, the end of
// a preview, pause and resume, seeking, the loop switch, and stops that
// overtake a start, a position read or a seek.
#include "tests/app/support/EditorViewModelFixture.h"

#include <stdexcept>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

class EditorViewModelPlaybackTest : public EditorViewModelFixture {
protected:
    // A minute-long song with the selection 5 to 20 s.
    void seedSong()
    {
        seedProject(song, 30.0);
        vm().project().setSelection(selection(5.0, 20.0, 60.0));
    }
    void start()
    {
        run(vm().preview().startPreview());
    }

    const AudioDocument song = document(60.0);
};

// expectedStart is where the playhead must end up. seeks is false where that is the start of the
// selection, since playing begins there anyway.
struct StartCase {
    const char* name;
    double playhead;
    double expectedStart;
    bool seeks;
};

TEST_F(EditorViewModelPlaybackTest, StartsFromThePlayheadInsideTheSelection)
{
    const std::vector<StartCase> cases = {
        {"within a millisecond of the end", 20.0 - 0.0005, 5.0, false},
        {"in the middle", 12.0, 12.0, true},
        {"before the start", 2.0, 5.0, false},
        {"after the end", 40.0, 5.0, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        run(vm().preview().stopPreview());
        const std::size_t seeksBefore = previewer->seekCalls().size();
        seedSong();
        vm().preview().setPlayhead(row.playhead);
        start();
        ASSERT_FALSE(previewer->playCalls().empty());
        const auto& call = previewer->playCalls().back();
        EXPECT_EQ(call.path, song.url().toLocalFile());
        EXPECT_EQ(call.selection, selection(5.0, 20.0, 60.0));
        EXPECT_FALSE(call.loop);
        EXPECT_EQ(call.fadeInDuration, ExportConfiguration::standard().fadeInDuration);
        EXPECT_EQ(call.fadeOutDuration, ExportConfiguration::standard().fadeOutDuration);
        EXPECT_EQ(previewer->seekCalls().size(), seeksBefore + (row.seeks ? 1 : 0));
        if (row.seeks) {
            EXPECT_EQ(previewer->seekCalls().back(), row.expectedStart);
        }
        EXPECT_TRUE(vm().preview().isPlaying());
        EXPECT_FALSE(vm().preview().isPlaybackPaused());
        EXPECT_EQ(vm().preview().playhead(), row.expectedStart);
        EXPECT_TRUE(Access::task(vm(), Access::Task::playbackEnd));
    }
}

TEST_F(EditorViewModelPlaybackTest, BusyOrEmptyProjectStartsNothingAndSaysNothing)
{
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> prepare;
    };
    const std::vector<Case> cases = {
        {"no document", [](EditorViewModel&) {}},
        {"recording", [this](EditorViewModel& vm) {
             seedSong();
             Access::setRecordingState(vm, recordingState());
         }},
        {"exporting", [this](EditorViewModel& vm) {
             seedSong();
             Access::setExporting(vm, true);
         }},
        {"importing", [this](EditorViewModel& vm) {
             seedSong();
             Access::setImporting(vm, true);
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        makeViewModel();
        row.prepare(vm());
        start();
        EXPECT_TRUE(previewer->playCalls().empty());
        EXPECT_FALSE(vm().preview().isPlaying());
        EXPECT_FALSE(vm().alert());
    }
}

TEST_F(EditorViewModelPlaybackTest, FailedPlayEndsStoppedWithTheErrorsText)
{
    seedSong();
    previewer->playResults().pushError(std::runtime_error("Die Vorschau kann nicht starten."));
    start();
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_FALSE(vm().preview().isPlaybackPaused());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Vorschau nicht möglich"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Die Vorschau kann nicht starten."));
    EXPECT_FALSE(Access::task(vm(), Access::Task::playbackEnd));
}

TEST_F(EditorViewModelPlaybackTest, PlayheadFollowsThePlayerInsideTheSelection)
{
    seedSong();
    start();
    previewer->setCurrentTime(12.5);
    scheduler->advance(50ms);
    EXPECT_EQ(vm().preview().playhead(), 12.5);
    previewer->setCurrentTime(45.0);
    scheduler->advance(50ms);
    EXPECT_EQ(vm().preview().playhead(), 20.0);
}

TEST_F(EditorViewModelPlaybackTest, PlayedToTheEndStopsOnTheEndAndTheNextStartBeginsAtTheStart)
{
    seedSong();
    start();
    previewer->setCurrentTime(std::nullopt);
    scheduler->advance(50ms);
    EXPECT_EQ(vm().preview().playhead(), 20.0);
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_FALSE(vm().preview().isPlaybackPaused());

    run(vm().preview().togglePreview());
    EXPECT_EQ(previewer->playCalls().size(), 2U);
    EXPECT_EQ(previewer->seekCalls().size(), 0U);
    EXPECT_EQ(vm().preview().playhead(), 5.0);
    EXPECT_TRUE(vm().preview().isPlaying());
}

TEST_F(EditorViewModelPlaybackTest, WithLoopAnIdlePlayerChangesNothing)
{
    seedSong();
    vm().project().setLoopEnabled(true);
    start();
    previewer->setCurrentTime(std::nullopt);
    const int readsBefore = previewer->currentTimeCalls();
    scheduler->advance(200ms);
    EXPECT_TRUE(vm().preview().isPlaying());
    EXPECT_EQ(vm().preview().playhead(), 5.0);
    EXPECT_EQ(previewer->currentTimeCalls(), readsBefore + 4) << "the monitor keeps polling every 50 ms";
}

TEST_F(EditorViewModelPlaybackTest, PauseKeepsThePlayersPositionAndResumeGoesOnFromThere)
{
    seedSong();
    start();
    previewer->setCurrentTime(9.25);
    run(vm().preview().togglePreview());
    EXPECT_EQ(previewer->pauseCalls(), 1);
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_TRUE(vm().preview().isPlaybackPaused());
    EXPECT_EQ(vm().preview().playhead(), 9.25);
    EXPECT_FALSE(Access::task(vm(), Access::Task::playbackEnd));

    run(vm().preview().togglePreview());
    EXPECT_EQ(previewer->resumeCalls(), 1);
    EXPECT_EQ(previewer->playCalls().size(), 1U);
    EXPECT_TRUE(vm().preview().isPlaying());
    EXPECT_FALSE(vm().preview().isPlaybackPaused());
    EXPECT_EQ(vm().preview().playhead(), 9.25);
    EXPECT_TRUE(Access::task(vm(), Access::Task::playbackEnd));
}

TEST_F(EditorViewModelPlaybackTest, FailedResumeEndsStopped)
{
    seedSong();
    start();
    run(vm().preview().pausePreview());
    previewer->resumeResults().pushError(std::runtime_error("Der Ton ist weg."));
    run(vm().preview().resumePreview());
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_FALSE(vm().preview().isPlaybackPaused());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Vorschau nicht möglich"));
}

TEST_F(EditorViewModelPlaybackTest, SeekWhileStoppedOnlyMovesThePlayhead)
{
    seedSong();
    vm().preview().seek(30.0);
    settle();
    EXPECT_EQ(vm().preview().playhead(), 20.0);
    vm().preview().seek(1.0);
    settle();
    EXPECT_EQ(vm().preview().playhead(), 5.0);
    EXPECT_TRUE(previewer->seekCalls().empty());
    EXPECT_FALSE(Access::task(vm(), Access::Task::seek));
}

TEST_F(EditorViewModelPlaybackTest, SeekWhilePlayingMovesThePlayerAndTakesItsPosition)
{
    seedSong();
    start();
    vm().preview().seek(14.0);
    settle();
    ASSERT_EQ(previewer->seekCalls().size(), 1U);
    EXPECT_EQ(previewer->seekCalls()[0], 14.0);
    EXPECT_EQ(vm().preview().playhead(), 14.0);
    EXPECT_TRUE(vm().preview().isPlaying());
    EXPECT_TRUE(Access::task(vm(), Access::Task::playbackEnd));
}

TEST_F(EditorViewModelPlaybackTest, FailedSeekSaysSoAndKeepsPlaying)
{
    seedSong();
    start();
    previewer->seekResults().pushError(std::runtime_error("Position unerreichbar."));
    vm().preview().seek(14.0);
    settle();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Abspielposition konnte nicht gesetzt werden"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Position unerreichbar."));
    EXPECT_TRUE(vm().preview().isPlaying());
}

TEST_F(EditorViewModelPlaybackTest, LoopSwitchWhilePausedRestartsPlayingFromTheStart)
{
    seedSong();
    start();
    previewer->setCurrentTime(11.0);
    run(vm().preview().pausePreview());
    vm().setLoopEnabled(true, true);
    settle();
    EXPECT_EQ(previewer->stopCalls(), 1);
    ASSERT_EQ(previewer->playCalls().size(), 2U);
    EXPECT_TRUE(previewer->playCalls()[1].loop);
    EXPECT_TRUE(vm().preview().isPlaying());
    EXPECT_FALSE(vm().preview().isPlaybackPaused());
    EXPECT_EQ(vm().preview().playhead(), 5.0);
}

TEST_F(EditorViewModelPlaybackTest, LoopSwitchMovesOnlyTheSessionRevisionAndSchedulesASave)
{
    seedSong();
    Access::setLastExport(vm(), ExportVerification(QUrl::fromLocalFile(QStringLiteral("/music/tone.m4r")), 15.0,
                                                   QStringLiteral("AAC-LC"), 44100.0, 2, 256000, 48000, true));
    const DirtyState before = vm().project().dirtyState();
    vm().setLoopEnabled(true, true);
    EXPECT_TRUE(vm().project().loopEnabled());
    EXPECT_EQ(vm().project().dirtyState().currentRevision, before.currentRevision);
    EXPECT_EQ(vm().project().dirtyState().sessionRevision, before.sessionRevision + 1);
    EXPECT_TRUE(vm().project().lastExport());
    EXPECT_TRUE(vm().project().isLastExportCurrent());
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Wiederholung ändern"));
    // The project is still clean, so the save clears the store.
    scheduler->advance(450ms);
    EXPECT_EQ(recovery->clearCalls(), 1);

    undoStack.undo();
    EXPECT_FALSE(vm().project().loopEnabled());
    EXPECT_EQ(undoStack.redoText(), QStringLiteral("Wiederholung ändern"));
    undoStack.redo();
    EXPECT_TRUE(vm().project().loopEnabled());
    EXPECT_EQ(vm().project().dirtyState().sessionRevision, before.sessionRevision + 3);
}

TEST_F(EditorViewModelPlaybackTest, StopDuringAHeldPlayLeavesNothingPlaying)
{
    seedSong();
    vm().preview().setPlayhead(12.0);
    previewer->playGate().hold();
    start();
    run(vm().preview().stopPreview());
    EXPECT_EQ(previewer->stopCalls(), 1);
    previewer->playGate().release();
    settle();
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_FALSE(vm().preview().isPlaybackPaused());
    EXPECT_EQ(vm().preview().playhead(), 5.0);
    EXPECT_TRUE(previewer->seekCalls().empty());
    EXPECT_EQ(previewer->stopCalls(), 2) << "the overtaken start stops the player again";
    EXPECT_FALSE(previewer->isPlaying());
    EXPECT_FALSE(Access::task(vm(), Access::Task::playbackEnd));
    scheduler->advance(1s);
    EXPECT_EQ(vm().preview().playhead(), 5.0);
}

TEST_F(EditorViewModelPlaybackTest, OvertakenStartLeavesTheNewerStartPlaying)
{
    seedSong();
    previewer->playGate().hold();
    start();
    start();
    previewer->playGate().release();
    settle();
    EXPECT_TRUE(vm().preview().isPlaying());
    EXPECT_EQ(previewer->stopCalls(), 0);
    EXPECT_TRUE(previewer->isPlaying());
}

TEST_F(EditorViewModelPlaybackTest, StopDuringAHeldPauseLeavesItStopped)
{
    seedSong();
    start();
    previewer->pauseGate().hold();
    run(vm().preview().pausePreview());
    run(vm().preview().stopPreview());
    previewer->pauseGate().release();
    settle();
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_FALSE(vm().preview().isPlaybackPaused());
    EXPECT_EQ(vm().preview().playhead(), 5.0);
}

TEST_F(EditorViewModelPlaybackTest, StopDuringAHeldPositionReadWritesNothingAfterwards)
{
    seedSong();
    start();
    previewer->currentTimeGate().hold();
    scheduler->advance(50ms);
    ASSERT_EQ(previewer->currentTimeGate().waiting(), 1);
    run(vm().preview().stopPreview());
    previewer->setCurrentTime(std::nullopt);
    previewer->currentTimeGate().release();
    settle();
    EXPECT_EQ(vm().preview().playhead(), 5.0) << "not moved to the end by the stale read";
    EXPECT_FALSE(vm().preview().isPlaying());
}

TEST_F(EditorViewModelPlaybackTest, LoopRestartIsNotEndedByTheOldMonitorsLateRead)
{
    seedSong();
    start();
    previewer->currentTimeGate().hold();
    scheduler->advance(50ms);
    ASSERT_EQ(previewer->currentTimeGate().waiting(), 1);
    vm().setLoopEnabled(true, true);
    settle();
    previewer->currentTimeGate().release();
    settle();
    EXPECT_TRUE(vm().preview().isPlaying());
    EXPECT_EQ(vm().preview().playhead(), 5.0);
    EXPECT_EQ(previewer->playCalls().size(), 2U);
}

TEST_F(EditorViewModelPlaybackTest, StopDuringAHeldSeekStartsNoMonitor)
{
    seedSong();
    start();
    previewer->seekGate().hold();
    vm().preview().seek(14.0);
    settle();
    ASSERT_EQ(previewer->seekGate().waiting(), 1);
    run(vm().preview().stopPreview());
    previewer->seekGate().release();
    settle();
    EXPECT_FALSE(Access::task(vm(), Access::Task::playbackEnd));
    EXPECT_FALSE(vm().preview().isPlaying());
    EXPECT_EQ(vm().preview().playhead(), 5.0);
    EXPECT_FALSE(vm().alert());
    const int reads = previewer->currentTimeCalls();
    scheduler->advance(1s);
    EXPECT_EQ(previewer->currentTimeCalls(), reads);
}

} // namespace
} // namespace belvane::test
