// The detail waveform's scroll and zoom arithmetic: the zoom limit, the
// visible range, fitting a selection, centring a time and auto-scrolling.
#include "BelvaneApp/waveform/WaveformNavigation.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace belvane {
namespace {

using namespace waveformNavigation;

TEST(WaveformNavigation, maxZoomFollowsTheDurationWithinItsLimits)
{
    struct Row { double duration; double zoom; };
    const std::vector<Row> rows = {
        {1, 12}, {60, 12}, {180, 12}, {270, 18}, {600, 40}, {1800, 120}, {3600, 240}, {10000, 240},
        {std::numeric_limits<double>::quiet_NaN(), 12}, {std::numeric_limits<double>::infinity(), 240},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(maxZoom(row.duration), row.zoom) << row.duration;
}

TEST(WaveformNavigation, zoomStaysBetweenOneAndTheLimit)
{
    EXPECT_DOUBLE_EQ(clampZoom(1.2 / 1.5, 60), 1);
    EXPECT_DOUBLE_EQ(clampZoom(50, 60), 12);
    EXPECT_DOUBLE_EQ(clampZoom(std::numeric_limits<double>::quiet_NaN(), 600), 1);
    EXPECT_DOUBLE_EQ(clampZoom(3.375, 600), 3.375);
}

TEST(WaveformNavigation, fitZoomShowsTheSelectionOnEightyEightPercent)
{
    EXPECT_NEAR(fitZoom(600, 30), 17.6, 1e-9);
    EXPECT_DOUBLE_EQ(fitZoom(10000, 1), 240);
    EXPECT_DOUBLE_EQ(fitZoom(20, 30), 1);
    // A selection under a second counts as one second.
    EXPECT_NEAR(fitZoom(200, 0.5), 13.333333333333334, 1e-9);
}

TEST(WaveformNavigation, visibleRangeNeverStartsAfterItsEnd)
{
    const TimeRange whole = visibleRange(800, 0, 800, 1, 60);
    EXPECT_DOUBLE_EQ(whole.start, 0);
    EXPECT_DOUBLE_EQ(whole.end, 60);
    const TimeRange zoomed = visibleRange(3200, 800, 800, 4, 60);
    EXPECT_DOUBLE_EQ(zoomed.start, 15);
    EXPECT_DOUBLE_EQ(zoomed.end, 30);
    // An offset left over from a higher zoom.
    const TimeRange stale = visibleRange(800, 2400, 800, 1, 60);
    EXPECT_LE(stale.start, stale.end);
    EXPECT_DOUBLE_EQ(stale.end, 60);
    // Before the first layout the viewport is taken from the zoom.
    const TimeRange early = visibleRange(1200, 0, 1, 2, 60);
    EXPECT_DOUBLE_EQ(early.end, 30);
}

TEST(WaveformNavigation, scrollValueCentresTheTimeWithinTheBarRange)
{
    EXPECT_EQ(scrollValue(WaveformScrollTarget::navigation, 15, 8000, 800, 600), 0);
    EXPECT_EQ(scrollValue(WaveformScrollTarget::navigation, 300, 8000, 800, 600), 3600);
    EXPECT_EQ(scrollValue(WaveformScrollTarget::navigation, 600, 8000, 800, 600), 7200);
    EXPECT_EQ(scrollValue(WaveformScrollTarget::start, 300, 8000, 800, 600), 0);
    EXPECT_EQ(scrollValue(WaveformScrollTarget::navigation, 1, 800, 800, 0), 0);
}

TEST(WaveformNavigation, centreTimeIsTheMiddleOfTheViewportAtTheOldZoom)
{
    EXPECT_DOUBLE_EQ(centreTime(60, 800, 800, 4), 22.5);
    EXPECT_DOUBLE_EQ(centreTime(60, 0, 800, 1), 30);
}

TEST(WaveformNavigation, autoScrollMovesTheCentreByTwelvePercentNearAnEdge)
{
    const TimeRange visible{10, 20};
    const auto left = autoScrollDestination(10.5, visible, 60);
    ASSERT_TRUE(left);
    EXPECT_NEAR(*left, 13.8, 1e-9);
    const auto right = autoScrollDestination(19.5, visible, 60);
    ASSERT_TRUE(right);
    EXPECT_NEAR(*right, 16.2, 1e-9);
    EXPECT_FALSE(autoScrollDestination(15, visible, 60));
    EXPECT_FALSE(isNewAutoScrollDestination(13.8 + 0.39, 13.8, visible));
    EXPECT_TRUE(isNewAutoScrollDestination(13.8 + 0.41, 13.8, visible));
    // Near the ends of the file the destination stays inside it.
    EXPECT_DOUBLE_EQ(*autoScrollDestination(0.01, {0, 0.5}, 60), 0.25 - 0.06);
    EXPECT_DOUBLE_EQ(*autoScrollDestination(59.99, {59, 60}, 60), 59.62);
    // A tiny visible stretch uses the fixed margin.
    EXPECT_TRUE(autoScrollDestination(5.04, {5, 5.005}, 60));
}

} // namespace
} // namespace belvane
