// The drag state machine of the detail waveform: what wins a press, the
// distances a drag needs, the transient selection, and one commit per drag.
#include "BelvaneApp/waveform/WaveformContentLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace belvane {
namespace {

// Records what the gestures ask for; the content is 600 pixels for 60 s.
class WaveformContentLogicTest : public testing::Test {
protected:
    // 600 px for 60 s makes 10 px per second, the scale behind nearly all numbers below. The
    // callbacks only record, and the true returned for a selection accepts it.
    WaveformContentLogicTest()
    {
        WaveformContentCallbacks callbacks;
        callbacks.onSetSelection = [this](double start, double end) {
            commits.emplace_back(start, end);
            return true;
        };
        callbacks.onSelectBoundary = [this](SelectionBoundary boundary) { boundaries.push_back(boundary); };
        callbacks.onSeek = [this](double time) { seeks.push_back(time); };
        callbacks.onDragPosition = [this](double time) { positions.push_back(time); };
        callbacks.onDragEnded = [this] { ++dragEnds; };
        logic.setCallbacks(std::move(callbacks));
        logic.setContentWidth(600);
        logic.setTimeline(60, std::nullopt, 0);
    }

    // Sets the committed selection as the model would. Commits recorded by the callbacks are not
    // fed back, so a test has to call this itself to change what the next drag starts from.
    void select(double start, double end, double playhead = 0)
    {
        logic.setTimeline(60, TimeSelection(start, end, 60), playhead);
    }
    // Moves through the midpoint first, so that a drag takes more than one step. Positions are
    // pixels and may lie outside the content.
    void drag(double from, double to)
    {
        logic.press(from);
        logic.move((from + to) / 2);
        logic.move(to);
        logic.release(to);
    }

    WaveformContentLogic logic;
    std::vector<std::pair<double, double>> commits;
    std::vector<SelectionBoundary> boundaries;
    std::vector<double> seeks;
    std::vector<double> positions;
    int dragEnds = 0;
};

TEST_F(WaveformContentLogicTest, hitOrderIsPlayheadEndHandleStartHandleBodyBackground)
{
    // The start and the playhead both lie at x = 100, and the playhead wins. Its strip is 16 px
    // wide, 92 to 108, so x = 90 falls to the wider start handle and x = 111 to the end handle at
    // 120.
    select(10, 12, 10);
    EXPECT_EQ(logic.hitTest(100), WaveformHit::playhead);
    EXPECT_EQ(logic.hitTest(111), WaveformHit::endHandle);
    EXPECT_EQ(logic.hitTest(90), WaveformHit::startHandle);
    select(10, 40, 50);
    EXPECT_EQ(logic.hitTest(250), WaveformHit::body);
    EXPECT_EQ(logic.hitTest(450), WaveformHit::background);
    EXPECT_EQ(logic.hitTest(500), WaveformHit::playhead);
    // Strips stay inside the content at its edges.
    select(0, 30, 60);
    EXPECT_DOUBLE_EQ(logic.handleStripLeft(0), 0);
    // The playhead stands at x = 600, so its 16 px strip is pushed back to 600 - 16 = 584.
    EXPECT_DOUBLE_EQ(logic.playheadStripLeft(), 584);
    EXPECT_EQ(logic.hitTest(1), WaveformHit::startHandle);
}

TEST_F(WaveformContentLogicTest, clickOnTheBackgroundSeeksAndCommitsNothing)
{
    // The playhead at 0.5 s lies at x = 600, out of the way of the press. The click seeks to where
    // it is released, 303 / 600 of 0.5 s.
    logic.setTimeline(0.5, std::nullopt, 0.5);
    logic.press(300);
    logic.release(303);
    EXPECT_EQ(seeks, (std::vector<double>{0.25 * 303 / 300}));
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(dragEnds, 1);
}

// `from` and `to` are pixels, `commit` is in seconds. No commit means that the drag must leave
// nothing behind.
struct BackgroundDrag {
    const char* name;
    double from;
    double to;
    std::optional<std::pair<double, double>> commit;
    std::optional<SelectionBoundary> boundary;
};

TEST_F(WaveformContentLogicTest, backgroundDragsDrawANewSelectionOfOneToThirtySeconds)
{
    // The press fixes one boundary and the pointer moves the other, which becomes the selected
    // one. From 100 to 500 would be 10 to 50 s and is cut to 10 to 40, while from 500 to 100 keeps
    // 50 and is cut at 20. The last row covers 0.8 s, too short for a selection but too far for a
    // click, so it does not seek either.
    const std::vector<BackgroundDrag> rows = {
        {"rightwards, capped at thirty seconds", 100, 500, std::pair(10.0, 40.0), SelectionBoundary::end},
        {"leftwards, capped at thirty seconds", 500, 100, std::pair(20.0, 50.0), SelectionBoundary::start},
        {"leftwards to the file start", 150, 0, std::pair(0.0, 15.0), SelectionBoundary::start},
        {"under a second creates nothing", 100, 108, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        commits.clear();
        boundaries.clear();
        seeks.clear();
        // Keeps the old selection and the playhead at x = 590 clear of the pressed points.
        select(0, 5, 59);
        drag(row.from, row.to);
        const auto expected = row.commit ? std::vector{*row.commit} : std::vector<std::pair<double, double>>{};
        EXPECT_EQ(commits, expected) << row.name;
        if (row.boundary) {
            EXPECT_EQ(boundaries.back(), *row.boundary) << row.name;
        }
        EXPECT_TRUE(seeks.empty()) << row.name;
        // The transient selection has to be gone after the release, whether or not something was
        // committed.
        EXPECT_EQ(logic.displayedSelection(), logic.committedSelection()) << row.name;
    }
}

TEST_F(WaveformContentLogicTest, backgroundDragShowsItsSelectionUntilReleased)
{
    select(0, 5, 59);
    logic.press(100);
    logic.move(300);
    ASSERT_TRUE(logic.displayedSelection());
    EXPECT_DOUBLE_EQ(logic.displayedSelection()->end(), 30);
    EXPECT_DOUBLE_EQ(logic.committedSelection()->end(), 5);
    EXPECT_TRUE(commits.empty());
    // Coming back within a second keeps the last selection; within 5 px it is a click.
    logic.move(105);
    EXPECT_DOUBLE_EQ(logic.displayedSelection()->end(), 30);
    // The release at 102 is 2 px from the press, so it counts as a click even though the pointer
    // had been as far as 300. It drops the drawn selection and seeks to 10.2 s.
    logic.release(102);
    EXPECT_TRUE(commits.empty());
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_NEAR(seeks[0], 10.2, 1e-9);
    logic.press(100);
    logic.move(300);
    logic.move(106);
    // 6 px is past the click distance, so the last valid selection, 10 to 30 s, is committed
    // although the pointer has come back to 0.6 s from its start.
    logic.release(106);
    EXPECT_EQ(commits, (std::vector{std::pair(10.0, 30.0)}));
}

TEST_F(WaveformContentLogicTest, handleDragsPushTheOtherBoundaryAndKeepItPushed)
{
    select(0, 10, 30);
    logic.press(100);
    // The end goes to 45 s. At most 30 s may be selected, so the start is pushed from 0 to 15 and
    // stays there when the end comes back to 20.
    logic.move(450);
    EXPECT_DOUBLE_EQ(logic.displayedSelection()->start(), 15);
    logic.move(200);
    EXPECT_DOUBLE_EQ(logic.displayedSelection()->start(), 15);
    EXPECT_DOUBLE_EQ(logic.displayedSelection()->end(), 20);
    logic.release(200);
    EXPECT_EQ(commits, (std::vector{std::pair(15.0, 20.0)}));
    EXPECT_EQ(boundaries.back(), SelectionBoundary::end);
    EXPECT_DOUBLE_EQ(positions.back(), 20);

    commits.clear();
    select(20, 30, 59);
    drag(200, 590);
    // The start is asked to go to 59 s but stops one second before the end, at 29. The end is not
    // pushed this way.
    EXPECT_EQ(commits, (std::vector{std::pair(29.0, 30.0)}));
    commits.clear();
    // Grabs the start at x = 200 again, since the selection in the logic is still 20 to 30 s. x =
    // -100 is held at 0, and 0 to 30 s is just within the limit.
    drag(200, -100);
    EXPECT_EQ(commits, (std::vector{std::pair(0.0, 30.0)}));
    EXPECT_EQ(boundaries.back(), SelectionBoundary::start);
}

TEST_F(WaveformContentLogicTest, bodyDragsMoveTheWholeSelectionWithinTheFile)
{
    select(20, 30, 59);
    drag(250, 599);
    // The body would move by 34.9 s to 54.9, but a 10 s selection can start at 50 at the latest.
    // The length is kept, not cut.
    EXPECT_EQ(commits, (std::vector{std::pair(50.0, 60.0)}));
    commits.clear();
    drag(250, -300);
    EXPECT_EQ(commits, (std::vector{std::pair(0.0, 10.0)}));
    EXPECT_TRUE(boundaries.empty());
    EXPECT_EQ(dragEnds, 2);
}

TEST_F(WaveformContentLogicTest, aSmallMoveOnTheBodyIsAClickThatSeeks)
{
    select(20, 30, 59);
    // 3 px and then 4 px from the press stay within the click distance, so the selection must not
    // shift even for a moment.
    logic.press(250);
    logic.move(253);
    EXPECT_EQ(logic.displayedSelection(), logic.committedSelection());
    logic.release(254);
    EXPECT_TRUE(commits.empty());
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_NEAR(seeks[0], 25.4, 1e-9);
}

TEST_F(WaveformContentLogicTest, bodyDragToTheFileEndStaysWithinItsDuration)
{
    // 183.27 s with 25.0 ... 32.3 s: start + length lands an ulp past the end.
    logic.setContentWidth(1000);
    logic.setTimeline(183.27, TimeSelection(25.0, 32.3, 183.27), 0);
    // x = 160 is about 29.3 s, on the body and well away from both handles.
    drag(160, 1500);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_LE(commits[0].second, 183.27);
    EXPECT_NEAR(commits[0].second - commits[0].first, 7.3, 1e-6);
}

TEST_F(WaveformContentLogicTest, playheadDragsSeekUnclampedAndCommitNothing)
{
    select(20, 30, 25);
    logic.press(250);
    logic.move(350);
    logic.move(-50);
    logic.release(-50);
    // The press seeks at once, and each move and the release seek again. x = -50 gives -5 s: the
    // limit is left to the receiver, unlike in timeAt, which clamps.
    EXPECT_EQ(seeks, (std::vector<double>{25, 35, -5, -5}));
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(dragEnds, 1);
}

TEST_F(WaveformContentLogicTest, aContentWithoutWidthStillGivesFiniteTimes)
{
    // A width of zero must not be divided by, or the times would turn infinite or not a number.
    logic.setContentWidth(0);
    select(10, 20, 59);
    logic.press(0);
    logic.move(30);
    logic.release(30);
    for (const auto& [start, end] : commits) {
        EXPECT_TRUE(std::isfinite(start) && std::isfinite(end));
    }
    for (const double time : positions)
        EXPECT_TRUE(std::isfinite(time));
    EXPECT_EQ(dragEnds, 1);
}

TEST_F(WaveformContentLogicTest, mappingsClampTimesAndFloorTheDuration)
{
    logic.setTimeline(0, std::nullopt, 0);
    // A duration of 0 is raised to 0.001 s, so 0.0005 s lies in the middle of the 600 px.
    EXPECT_DOUBLE_EQ(logic.xOf(0.0005), 300);
    logic.setTimeline(60, std::nullopt, 0);
    EXPECT_DOUBLE_EQ(logic.xOf(90), 600);
    EXPECT_DOUBLE_EQ(logic.xOf(-5), 0);
    EXPECT_DOUBLE_EQ(logic.timeAt(-20), 0);
    EXPECT_DOUBLE_EQ(logic.timeAt(900), 60);
}

// The flags of the two boundaries: each on its line where there is room,
// never over each other, never past the content's edges.
TEST(WaveformFlags, flagsStayOnTheirLinesApartAndInside)
{
    const QSizeF start(40, 18);
    const QSizeF end(36, 18);
    struct Row {
        const char* what;
        double startX, endX, width;
        double startLeft, endLeft;
    };
    // A flag is centred on its line: 100 - 40 / 2 = 80 and 400 - 36 / 2 = 382. Flags too close are
    // placed as one block of 40 + 4 + 36 = 80 px around the middle of both lines, 305 - 40 = 265.
    // The block is then kept 8 px inside the content: at the right end it starts at 700 - 8 - 80 =
    // 612.
    const Row rows[] = {
        {"far apart", 100, 400, 700, 80, 382},
        {"at the content's start", 0, 300, 700, 8, 282},
        {"at the content's end", 400, 700, 700, 380, 656},
        {"close in the middle", 300, 310, 700, 265, 309},
        {"a long file's whole view", 0, 5, 717, 8, 52},
        {"both at the end", 695, 700, 700, 612, 656},
    };
    for (const auto& row : rows) {
        const auto flags = waveformFlags::place(row.startX, row.endX, start, end, row.width);
        EXPECT_DOUBLE_EQ(flags.start.left(), row.startLeft) << row.what;
        EXPECT_DOUBLE_EQ(flags.end.left(), row.endLeft) << row.what;
        EXPECT_EQ(flags.start.size(), start) << row.what;
        EXPECT_GE(flags.end.left() - flags.start.right(), waveformFlags::gap) << row.what;
        EXPECT_GE(flags.start.left(), waveformFlags::edge) << row.what;
        EXPECT_LE(flags.end.right(), row.width - waveformFlags::edge) << row.what;
    }
    const auto flags = waveformFlags::place(100, 400, start, end, 700);
    // The start flag covers x = 80 to 120. The first two labels reach into it from either side,
    // the third begins at 124, and the last overlaps it in x but starts at y = 20, below the 18 px
    // high flag.
    EXPECT_FALSE(waveformFlags::labelIsClear(QRectF(104, 9, 30, 12), flags));
    EXPECT_FALSE(waveformFlags::labelIsClear(QRectF(60, 9, 30, 12), flags));
    EXPECT_TRUE(waveformFlags::labelIsClear(QRectF(124, 9, 30, 12), flags));
    EXPECT_TRUE(waveformFlags::labelIsClear(QRectF(100, 20, 30, 12), flags));
}

} // namespace
} // namespace belvane
