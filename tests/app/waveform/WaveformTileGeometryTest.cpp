// The tile row, the time grid and the column reduction of the detail waveform.
#include "BelvaneApp/waveform/WaveformTileGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace belvane {
namespace {

using namespace waveformTiles;

// At 1000 pixels for 60 s, the first tile takes 768 pixels and ends at 768 / 1000 * 60 = 46.08 s.
// The second starts at that very time and takes the remaining 232 pixels.
TEST(WaveformTileGeometry, tilesAre768WideExceptTheLast)
{
    ASSERT_EQ(tileCount(1000), 2);
    const auto first = tileAt(0, 1000, 60);
    const auto second = tileAt(1, 1000, 60);
    EXPECT_EQ(first.width, 768);
    EXPECT_DOUBLE_EQ(first.end, 46.08);
    EXPECT_EQ(second.x, 768);
    EXPECT_EQ(second.width, 232);
    EXPECT_DOUBLE_EQ(second.start, 46.08);
    EXPECT_DOUBLE_EQ(second.end, 60);
    // An exact multiple of 768 adds no empty third tile; the last tile is then a full one.
    EXPECT_EQ(tileCount(1536), 2);
    EXPECT_EQ(tileAt(1, 1536, 60).width, 768);
    // Content without width still has one tile, a single pixel wide, that spans the whole
    // duration.
    ASSERT_EQ(tileCount(0), 1);
    const auto empty = tileAt(0, 0, 60);
    EXPECT_EQ(empty.width, 1);
    EXPECT_DOUBLE_EQ(empty.end, 60);
}

TEST(WaveformTileGeometry, gridStepIsTheFirstStepCoveringEightyPixels)
{
    struct Row { double span; double width; double step; };
    // The step is the smallest that takes up 80 pixels: over 60 s in 768 pixels, 5 s is only 64
    // wide, so 10 s wins. The rows with 46.08 s and 13.92 s are the two tiles of a 1000-pixel row;
    // their equal scale gives both a step of 5 s. Beyond the ends of the step list, 1800 and 0.1
    // remain. A ruler 50 pixels wide has no room for 80, so its step is its whole span of 1 s.
    const std::vector<Row> rows = {
        {10, 768, 2}, {60, 768, 10}, {9000, 768, 1800}, {100000, 768, 1800}, {0.5, 768, 0.1},
        {46.08, 768, 5}, {13.92, 232, 5}, {1, 50, 1}, {0.001, 768, 0.1},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(gridStep(row.span, row.width), row.step) << row.span << " over " << row.width;
}

std::vector<double> lineTimes(double start, double end, double width)
{
    std::vector<double> times;
    for (const auto& line : gridLines(start, end, width))
        times.push_back(line.time);
    return times;
}

// The second tile starts at 46.08 s but goes on with 50, the next multiple after the first tile's
// 45, so the grid runs through the seam. A line exactly on the end, here 60, is included.
TEST(WaveformTileGeometry, gridLinesLieOnWholeMultiplesAcrossTileEdges)
{
    EXPECT_EQ(lineTimes(0, 46.08, 768), (std::vector<double>{0, 5, 10, 15, 20, 25, 30, 35, 40, 45}));
    EXPECT_EQ(lineTimes(46.08, 60, 232), (std::vector<double>{50, 55, 60}));
    const auto lines = gridLines(0, 46.08, 768);
    EXPECT_DOUBLE_EQ(lines[1].x, 5 / 46.08 * 768);
    EXPECT_EQ(lines[1].label, QStringLiteral("00:05"));
}

TEST(WaveformTileGeometry, gridLabelsOfFineStepsReadTheirWholeSecond)
{
    // Adding 0.25 up from 5.6 would give 5.999999999999999 and read "00:05.99".
    const auto lines = gridLines(5.6, 8.1, 800);
    QStringList labels;
    for (const auto& line : lines) {
        // The tolerance also picks a line that rounding has pushed just below its second, so its
        // wrong label would show up in the comparison.
        if (std::abs(line.time - std::round(line.time)) < 1e-9)
            labels << line.label;
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("00:06.00"), QStringLiteral("00:07.00"), QStringLiteral("00:08.00")}));
    // A start that is not a number gives no lines at all.
    EXPECT_TRUE(gridLines(std::nan(""), 1, 768).empty());
}

// A live ruler a second long, a deep zoom, the whole file: each label shows
// the precision its step needs, and no two labels of a ruler read the same.
TEST(WaveformTileGeometry, gridLabelsShowTheirStepsPrecisionAndNeverRepeat)
{
    struct Row {
        double start, end, width;
        QStringList firstLabels;
    };
    // The digits follow the step, not the span. 1 s over 717 pixels needs at least 0.112 s per
    // step, which gives 0.25 and two decimals; 2.4 s needs 0.268 s, which gives 0.5 and one
    // decimal.
    const Row rows[] = {
        {0, 0.5, 768, {"00:00.0", "00:00.1", "00:00.2"}},
        {0, 1, 717, {"00:00.00", "00:00.25", "00:00.50"}},
        {0, 2.4, 717, {"00:00.0", "00:00.5", "00:01.0"}},
        {59.5, 61, 768, {"00:59.50", "00:59.75", "01:00.00"}},
        {0, 9, 768, {"00:00", "00:01", "00:02"}},
        {0, 240, 717, {"00:00", "00:30", "01:00"}},
    };
    for (const auto& row : rows) {
        const auto lines = gridLines(row.start, row.end, row.width);
        QStringList labels;
        for (const auto& line : lines)
            labels << line.label;
        ASSERT_GE(labels.size(), row.firstLabels.size()) << row.end;
        EXPECT_EQ(labels.mid(0, row.firstLabels.size()), row.firstLabels) << row.end;
        // removeDuplicates() changes the list and returns how many entries it took out, so it runs
        // after the comparison of the first labels.
        EXPECT_EQ(labels.removeDuplicates(), 0) << row.start << " to " << row.end << ": " << labels.join(' ').toStdString();
    }
}

TEST(WaveformTileGeometry, columnsKeepSamplesOrReduceThemToPeakAndPowerMean)
{
    const std::vector<WaveformSample> samples = {{0.2F, 0.1F}, {0.8F, 0.3F}, {0.4F, 0.2F}, {0.1F, 0.4F}};
    // Two samples for five columns are passed on as they are, not stretched.
    EXPECT_EQ(reduceColumns(samples, 1, 3, 5), (std::vector<WaveformSample>{samples[1], samples[2]}));
    // Four samples in two columns form pairs. The first pair keeps the larger peak, 0.8, and the
    // root of the mean square of 0.1 and 0.3, about 0.224, not their plain average of 0.2.
    const auto two = reduceColumns(samples, 0, 4, 2);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FLOAT_EQ(two[0].peak(), 0.8F);
    EXPECT_FLOAT_EQ(two[0].rms(), std::sqrt((0.01F + 0.09F) / 2));
    EXPECT_FLOAT_EQ(two[1].peak(), 0.4F);
    const auto one = reduceColumns(samples, 0, 4, 1);
    EXPECT_FLOAT_EQ(one[0].peak(), 0.8F);
    // A range that runs past the four samples and a request for zero columns still give one
    // column.
    EXPECT_TRUE(reduceColumns(samples, 3, 9, 0).size() == 1u);
}

TEST(WaveformTileGeometry, envelopeCoversOnlyTheAnalysedStretch)
{
    // No envelope comes back when no time is covered, when there are no samples, or when the
    // stretch begins at 6 s but the analysis ends at 5 s.
    EXPECT_FALSE(envelopeGeometry(100, 0, 0, 10, 768));
    EXPECT_FALSE(envelopeGeometry(0, 10, 0, 10, 768));
    EXPECT_FALSE(envelopeGeometry(100, 5, 6, 10, 768));
    const auto half = envelopeGeometry(100, 5, 0, 10, 768);
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->left, 0);
    EXPECT_DOUBLE_EQ(half->width, 384);
    EXPECT_EQ(half->firstSample, 0u);
    EXPECT_EQ(half->endSample, 100u);
    EXPECT_EQ(half->columns, 384);
    // 1000 samples over 60 s put the tile's start at 46.08 / 60 * 1000 = 768, so its samples begin
    // where those of the tile before it end.
    const auto tail = envelopeGeometry(1000, 60, 46.08, 60, 232);
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->firstSample, 768u);
    EXPECT_EQ(tail->endSample, 1000u);
}

} // namespace
} // namespace belvane
