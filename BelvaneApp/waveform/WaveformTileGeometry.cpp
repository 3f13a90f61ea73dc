/*
 * Maps content pixels to stretches of time, and those to grid lines and sample ranges, without
 * drawing and without shared state. A tile's start and end from tileAt feed both gridLines and
 * envelopeGeometry. The sample range and column count that envelopeGeometry yields are meant for
 * reduceColumns, which brings the samples down to that many columns.
 */
#include "BelvaneApp/waveform/WaveformTileGeometry.h"

#include "BelvaneApp/presentation/TimeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace belvane::waveformTiles {

namespace {

// Must stay ascending: gridStep takes the first entry that is large enough.
constexpr std::array<double, 14> kGridSteps{0.1, 0.25, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900};
constexpr double kCoarsestGridStep = 1800;
constexpr double kSpanFloor = 0.001;
// More lines than a tile can hold means the inputs are not real numbers.
constexpr double kMostGridLines = 10000;

// A non-negative count from a double; NaN reads as 0, huge values saturate.
std::size_t saturatedCount(double value, std::size_t limit)
{
    // Both comparisons are negated because every comparison with NaN is false, so NaN leaves here
    // and never reaches the cast.
    if (!(value > 0))
        return 0;
    if (!(value < static_cast<double>(limit)))
        return limit;
    return static_cast<std::size_t>(value);
}

// Whole seconds from a step of a second up; below it tenths, or hundredths for
// the quarter step, so no two lines read the same.
QString gridLabel(double time, double step)
{
    if (step >= 1)
        return formatTime(time, false);
    QString text = formatTime(time, true);
    // A step of 0.5 gives 5 tenths, a whole number, so the hundredths digit is dropped; 0.25 gives
    // 2.5 and keeps it.
    const double tenths = step * 10;
    if (std::abs(tenths - std::round(tenths)) < 1e-9)
        text.chop(1);
    return text;
}

} // namespace

int tileCount(int contentWidth, int width)
{
    const int safeWidth = std::max(1, width);
    // Adding the remainder test rounds up without the overflow that adding width - 1 first could
    // cause: 1537 pixels at 768 give 2 + 1 = 3 tiles.
    return std::max(1, contentWidth / safeWidth + (contentWidth % safeWidth > 0 ? 1 : 0));
}

WaveformTileSpec tileAt(int index, int contentWidth, double duration, int width)
{
    WaveformTileSpec tile;
    tile.index = index;
    tile.x = index * width;
    // The last tile takes what is left: of 1000 pixels, tile 1 starts at 768 and is 232 wide. Over
    // 10 seconds it runs from 7.68 to 10.
    tile.width = std::min(std::max(contentWidth - tile.x, 1), width);
    const double total = std::max(contentWidth, 1);
    tile.start = tile.x / total * duration;
    tile.end = std::min((tile.x + tile.width) / total * duration, duration);
    return tile;
}

double gridStep(double span, double width)
{
    // 10 seconds over 768 pixels allow 9.6 lines, so the target is about 1.04 seconds and the step
    // becomes 2.
    const double target = span / std::max(width / 80.0, 1.0);
    for (const double step : kGridSteps) {
        if (step >= target)
            return step;
    }
    return kCoarsestGridStep;
}

std::vector<WaveformGridLine> gridLines(double start, double end, double width)
{
    std::vector<WaveformGridLine> lines;
    const double span = std::max(end - start, kSpanFloor);
    const double step = gridStep(span, width);
    const double first = std::ceil(start / step);
    const double last = std::floor(end / step);
    if (!std::isfinite(first) || !std::isfinite(last) || last - first > kMostGridLines)
        return lines;
    // Each line at k × step: adding the step up would drift below whole seconds.
    for (double k = first; k <= last; ++k) {
        const double time = k * step;
        // The product can round to just above the end although k was floored.
        if (time > end)
            break;
        lines.push_back({time, (time - start) / span * width, gridLabel(time, step)});
    }
    return lines;
}

std::vector<WaveformSample> reduceColumns(const std::vector<WaveformSample>& samples, std::size_t first,
                                          std::size_t end, int count)
{
    // The end is clamped before the start, so first never exceeds end and the unsigned difference
    // cannot wrap.
    end = std::min(end, samples.size());
    first = std::min(first, end);
    const std::size_t available = end - first;
    const std::size_t columns = static_cast<std::size_t>(std::max(count, 1));
    if (columns >= available)
        return {samples.begin() + static_cast<std::ptrdiff_t>(first), samples.begin() + static_cast<std::ptrdiff_t>(end)};
    std::vector<WaveformSample> reduced;
    reduced.reserve(columns);
    const double ratio = static_cast<double>(available) / static_cast<double>(columns);
    for (std::size_t i = 0; i < columns; ++i) {
        // Each share begins where the previous one ends, so no sample is skipped: 10 samples in 4
        // columns have ratio 2.5 and split at 0, 2, 5, 7 and 10.
        const std::size_t lo = first + static_cast<std::size_t>(std::trunc(static_cast<double>(i) * ratio));
        const std::size_t next = first + static_cast<std::size_t>(std::trunc(static_cast<double>(i + 1) * ratio));
        const std::size_t hi = std::min(std::max(lo + 1, next), end);
        float peak = 0;
        float power = 0;
        for (std::size_t j = lo; j < hi; ++j) {
            peak = std::max(peak, samples[j].peak());
            // RMS values are averaged as squares: 0.3 and 0.4 give sqrt(0.25 / 2), about 0.354.
            power += samples[j].rms() * samples[j].rms();
        }
        reduced.emplace_back(peak, std::sqrt(power / static_cast<float>(std::max<std::size_t>(hi - lo, 1))));
    }
    return reduced;
}

std::optional<WaveformEnvelopeGeometry> envelopeGeometry(std::size_t sampleCount, double coverage, double start,
                                                         double end, double width)
{
    if (sampleCount == 0 || !(coverage > 0))
        return std::nullopt;
    const double coveredStart = std::min(std::max(start, 0.0), coverage);
    const double coveredEnd = std::min(std::max(end, coveredStart), coverage);
    if (!(coveredEnd > coveredStart))
        return std::nullopt;
    const double n = static_cast<double>(sampleCount);
    WaveformEnvelopeGeometry geometry;
    // Rounding down here and up below takes in samples the edges cut through. The cap at
    // sampleCount - 1 leaves at least one sample and keeps the clamp's bounds in order.
    geometry.firstSample = std::min(saturatedCount(std::floor(coveredStart / coverage * n), sampleCount), sampleCount - 1);
    geometry.endSample = std::clamp(saturatedCount(std::ceil(coveredEnd / coverage * n), sampleCount),
                                    geometry.firstSample + 1, sampleCount);
    const double span = std::max(end - start, kSpanFloor);
    // Positions are measured from the tile's own start, not the covered one. With coverage 4 in a
    // tile from 0 to 10 seconds, 768 wide, the envelope ends at 307.2 and gets 308 columns.
    geometry.left = width * (coveredStart - start) / span;
    const double right = width * (coveredEnd - start) / span;
    geometry.width = std::max(right - geometry.left, 1.0);
    geometry.columns = static_cast<int>(saturatedCount(std::ceil(geometry.width), std::numeric_limits<int>::max()));
    geometry.columns = std::max(geometry.columns, 1);
    return geometry;
}

} // namespace belvane::waveformTiles
