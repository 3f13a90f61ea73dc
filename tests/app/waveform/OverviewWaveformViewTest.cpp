/*
 * Drives the strip as a user and a painter would: mouse events go in, and navigation times,
 * rectangles, line positions and grabbed pixels come out. The tests share a strip 42 px high and
 * 400 px wide, so each expected value follows from time / duration * width. A waveform is handed
 * over by address together with the file's duration and the seconds covered so far, which is why
 * the tests keep their samples in named vectors and not in temporaries.
 */
#include "BelvaneApp/waveform/OverviewWaveformView.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace belvane {
namespace {

std::vector<WaveformSample> fullScale(std::size_t count)
{
    return std::vector<WaveformSample>(count, WaveformSample(1.0F, 0.5F));
}

struct Strip {
    Strip(int width = 400)
    {
        // The look is set before the view is shown, so that the first paint already uses it.
        test::useFixedViewLook();
        view.resize(width, 42);
        view.show();
    }

    std::vector<double> navigations(const QSignalSpy& spy) const
    {
        std::vector<double> times;
        for (const QList<QVariant>& call : spy)
            times.push_back(call.at(0).toDouble());
        return times;
    }

    OverviewWaveformView view;
};

TEST(OverviewWaveformView, navigatesOnPressAndEveryDragMoveClampedToTheStrip)
{
    Strip strip;
    const auto samples1 = fullScale(10);
    // 200 s on 400 px makes half a second per pixel: x = 100 stands for 50 s.
    strip.view.setWaveform(&samples1, 1, 200, 200);
    QSignalSpy spy(&strip.view, &OverviewWaveformView::navigateRequested);

    QTest::mouseClick(&strip.view, Qt::LeftButton, {}, QPoint(0, 20));
    // x = 400 lies one past the last pixel column, 399, and has to give the full duration.
    QTest::mouseClick(&strip.view, Qt::LeftButton, {}, QPoint(400, 20));
    EXPECT_EQ(strip.navigations(spy), (std::vector<double>{0.0, 200.0}));

    spy.clear();
    QTest::mousePress(&strip.view, Qt::LeftButton, {}, QPoint(100, 20));
    QTest::mouseMove(&strip.view, QPoint(200, 20));
    QTest::mouseMove(&strip.view, QPoint(600, 20));
    QTest::mouseMove(&strip.view, QPoint(-50, 20));
    QTest::mouseRelease(&strip.view, Qt::LeftButton, {}, QPoint(-50, 20));
    // Five events give four values: the press and the three moves navigate, the release does not.
    // x = 600 is held at 200 s and x = -50 at 0 s.
    EXPECT_EQ(strip.navigations(spy), (std::vector<double>{50.0, 100.0, 200.0, 0.0}));

    // Hovering without a button navigates nowhere.
    spy.clear();
    QTest::mouseMove(&strip.view, QPoint(300, 20));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(strip.view.cursor().shape(), Qt::PointingHandCursor);
}

TEST(OverviewWaveformView, placesTheSelectionBandAndTheViewportFrame)
{
    Strip strip(400);
    strip.view.setWaveform(nullptr, 0, 100, 0);
    EXPECT_EQ(strip.view.selectionBandRect(), std::nullopt);

    strip.view.setSelection(TimeSelection(25, 50, 100));
    // 25 of 100 s on 400 px starts at x = 100, and 25 s more are another 100 px.
    EXPECT_EQ(strip.view.selectionBandRect(), QRectF(100, 0, 100, 42));
    // A band narrower than 2 px is still 2 px wide.
    strip.view.setWaveform(nullptr, 0, 10000, 0);
    // One second of 10000 would be 0.04 px wide.
    strip.view.setSelection(TimeSelection(5000, 5001, 10000));
    EXPECT_EQ(strip.view.selectionBandRect(), QRectF(200, 0, 2, 42));

    // `start` and `length` are fractions of the file, not seconds. The frame is inset by 2 px at
    // the top and the bottom, 42 - 4 = 38. A start of 0.999 would be x = 399.6, so the 12 px frame
    // moves back to 400 - 12 = 388.
    struct Row { double start; double length; QRectF frame; };
    const Row rows[] = {
        {0, 1, QRectF(0, 2, 400, 38)},
        {0.5, 0.25, QRectF(200, 2, 100, 38)},
        // Very small: still 12 px; at the right end pulled in to the edge.
        {0.1, 0.001, QRectF(40, 2, 12, 38)},
        {0.999, 0.001, QRectF(388, 2, 12, 38)},
    };
    for (const Row& row : rows) {
        strip.view.setViewport(row.start, row.length);
        EXPECT_EQ(strip.view.viewportRect(), row.frame) << row.start << " " << row.length;
    }
}

TEST(OverviewWaveformView, drawsOnePeakLinePerPointOfTheCoveredWidth)
{
    Strip strip(400);
    // No samples, no duration or no coverage: nothing.
    strip.view.setWaveform(nullptr, 1, 100, 100);
    EXPECT_TRUE(strip.view.peakLineXs().empty());
    const auto samples2 = fullScale(10);
    strip.view.setWaveform(&samples2, 2, 0, 100);
    EXPECT_TRUE(strip.view.peakLineXs().empty());
    const auto samples3 = fullScale(10);
    strip.view.setWaveform(&samples3, 3, 100, 0);
    EXPECT_TRUE(strip.view.peakLineXs().empty());

    // Fewer samples than pixels: one line per sample, spread over the covered width.
    const auto samples4 = fullScale(5);
    strip.view.setWaveform(&samples4, 4, 100, 100);
    // Five samples have four gaps of 400 / 4 = 100 px, which puts the last line on the right edge.
    // The single sample below has no gap to divide the width by and stays at 0.
    EXPECT_EQ(strip.view.peakLineXs(), (std::vector<double>{0, 100, 200, 300, 400}));
    const auto samples5 = fullScale(1);
    strip.view.setWaveform(&samples5, 5, 100, 100);
    EXPECT_EQ(strip.view.peakLineXs(), (std::vector<double>{0}));

    // Half covered with many samples: 200 lines, all in the left half.
    const auto samples6 = fullScale(5000);
    strip.view.setWaveform(&samples6, 6, 100, 50);
    const std::vector<double> xs = strip.view.peakLineXs();
    ASSERT_EQ(xs.size(), 200U);
    EXPECT_EQ(xs.front(), 0);
    EXPECT_EQ(xs.back(), 200);
}

TEST(OverviewWaveformView, paintsTheAnalysedPartOnlyAndRedrawsAtANewSize)
{
    Strip strip(400);
    // Puts the viewport frame at x = 360 to 372, away from the columns compared below.
    strip.view.setViewport(0.9, 0.01);
    const auto samples7 = fullScale(5000);
    strip.view.setWaveform(&samples7, 1, 100, 50);
    const QColor base = strip.view.palette().color(QPalette::Base);
    QImage image = strip.view.grab().toImage();
    // The middle row: lines on the left, the strip's background on the right.
    EXPECT_NE(image.pixelColor(100, 21), base);
    EXPECT_EQ(image.pixelColor(300, 21), base);
    // A full-scale peak reaches 78 % of the height, not the edges.
    EXPECT_NE(image.pixelColor(100, 6), base);
    // 78 % of 42 px is about 32.8 px, or 16.4 px to each side of the middle at 21. The line runs
    // from about 4.6 to 37.4, so row 6 is marked and row 3 is not.
    EXPECT_EQ(image.pixelColor(100, 3), base);

    strip.view.resize(800, 42);
    image = strip.view.grab().toImage();
    // At 800 px the covered half ends at x = 400. Column 350 lay beyond the old end at 200, so it
    // shows a line only if the peaks were laid out again.
    EXPECT_NE(image.pixelColor(350, 21), base);
    EXPECT_EQ(image.pixelColor(500, 21), base);
}

} // namespace
} // namespace belvane
