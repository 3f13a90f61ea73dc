/*
 * Draws the waveform as two mirrored bands, and the time grid as a separate pass with its own
 * painter argument. For the bands, drawEnvelope asks the geometry for the sample range, reduces it
 * to columns and has bandPath outline them once for RMS and once for peak. renderEnvelopeTile
 * wraps that in a pixmap of its own, which holds no grid.
 */
#include "BelvaneApp/waveform/WaveformTilePainter.h"

#include "BelvaneApp/presentation/BrandColors.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <algorithm>

namespace belvane::waveformTiles {

namespace {

// Scales are fractions of the full height applied to either side of the middle: at height 200 a
// value of 1 reaches 68 pixels for RMS and 86 for peak.
constexpr double kRmsScale = 0.34;
constexpr double kPeakScale = 0.43;
// In pixels; it takes over for the peak band below a height of about 28, for the RMS band below
// about 35.
constexpr double kScaleFloor = 12;
constexpr double kRmsOpacity = 0.28;
constexpr double kPeakOpacity = 0.72;
constexpr double kGridOpacity = 0.14;
// Half a pixel either side of the middle, so analysed silence reads as a flat
// line and differs from the part not analysed yet.
constexpr double kPeakFloor = 0.5;

// Runs along the upper edge from left to right and back along the lower one, so the band is
// symmetric about the middle. `value` picks which figure of a sample is drawn. The columns must
// not be empty, since the path starts at the first one; drawEnvelope checks that beforehand.
template <typename Value>
QPainterPath bandPath(const std::vector<WaveformSample>& columns, const WaveformEnvelopeGeometry& geometry,
                      double middle, double scale, double floor, Value value)
{
    const std::size_t count = columns.size();
    // The first column lies on the left edge and the last on the right, so 5 columns over 400
    // pixels are 100 apart. The lower bound of 1 avoids dividing by zero for a single column.
    const double spacing = geometry.width / static_cast<double>(std::max<std::size_t>(count - 1, 1));
    const auto xAt = [&](std::size_t k) { return geometry.left + static_cast<double>(k) * spacing; };
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const auto extent = [&](std::size_t k) { return std::max(value(columns[k]) * scale, floor); };
    path.moveTo(xAt(0), middle - extent(0));
    for (std::size_t k = 1; k < count; ++k)
        path.lineTo(xAt(k), middle - extent(k));
    // Testing before decrementing lets the unsigned index reach 0 without wrapping.
    for (std::size_t k = count; k-- > 0;)
        path.lineTo(xAt(k), middle + extent(k));
    path.closeSubpath();
    return path;
}

} // namespace

void drawEnvelope(QPainter& painter, const QSizeF& size, const std::vector<WaveformSample>& samples, double coverage,
                  double start, double end)
{
    const auto geometry = envelopeGeometry(samples.size(), coverage, start, end, size.width());
    if (!geometry)
        return;
    const auto columns = reduceColumns(samples, geometry->firstSample, geometry->endSample, geometry->columns);
    if (columns.empty())
        return;
    const double height = size.height();
    const double middle = height / 2;
    // Brings back the caller's pen, brush and render hints at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    const double rmsScale = std::max(kRmsScale * height, kScaleFloor);
    painter.setBrush(theme::withOpacity(BrandColors::waveformRMS(), kRmsOpacity));
    painter.drawPath(bandPath(columns, *geometry, middle, rmsScale, 0.0, [](const WaveformSample& s) { return s.rms(); }));
    const double peakScale = std::max(kPeakScale * height, kScaleFloor);
    painter.setBrush(theme::withOpacity(BrandColors::waveformPeak(), kPeakOpacity));
    painter.drawPath(
        bandPath(columns, *geometry, middle, peakScale, kPeakFloor, [](const WaveformSample& s) { return s.peak(); }));
    painter.restore();
}

QRectF gridLabelRect(const WaveformGridLine& line, const QFont& font)
{
    // Must agree with where drawGrid puts the text, or `showsLabel` would judge the wrong area.
    // The rectangle starts at the top, 9, while drawText wants the baseline, hence the font's
    // ascent added there.
    const QFontMetricsF metrics(font);
    return {line.x + 4, 9, metrics.horizontalAdvance(line.label), metrics.height()};
}

void drawGrid(QPainter& painter, const QSizeF& size, double start, double end, const QPalette& palette,
              const QFont& font, const std::function<bool(const QRectF&)>& showsLabel)
{
    const auto lines = gridLines(start, end, size.width());
    if (lines.empty())
        return;
    painter.save();
    // With antialiasing, a line at a fractional x would blur over two pixel columns.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(font);
    const QColor secondary = theme::secondary(palette);
    const double baseline = 9 + QFontMetricsF(font).ascent();
    for (const auto& line : lines) {
        // Drawn before the label is decided on, so a line stays even when its label is left out.
        painter.fillRect(QRectF(line.x, 0, 1, size.height()), theme::withOpacity(secondary, kGridOpacity));
        if (!showsLabel(gridLabelRect(line, font)))
            continue;
        painter.setPen(secondary);
        painter.drawText(QPointF(line.x + 4, baseline), line.label);
    }
    painter.restore();
}

QPixmap renderEnvelopeTile(const std::vector<WaveformSample>& samples, double coverage, const WaveformTileSpec& tile,
                           int height, qreal dpr)
{
    // At least one pixel each way. A tile of 768 × 200 at ratio 2 gets 1536 × 400 pixels, while
    // drawing goes on in logical coordinates.
    const QSize logical(std::max(tile.width, 1), std::max(height, 1));
    QPixmap pixmap(logical * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawEnvelope(painter, QSizeF(logical), samples, coverage, tile.start, tile.end);
    return pixmap;
}

} // namespace belvane::waveformTiles
