/*
 * Paints the strip in layers (background, cached peak lines, selection band, viewport frame) and
 * turns left-button presses and drags into navigateRequested times. The setters store what they
 * are given and schedule a repaint only when something changed. Nothing here moves the viewport
 * frame itself: whoever receives the signal has to answer with setViewport.
 */
#include "BelvaneApp/waveform/OverviewWaveformView.h"

#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

// Keeps very short selections visible: 1 s of an hour on a 220 px strip would be 0.06 px wide.
constexpr double bandMinimumWidth = 2;
constexpr double viewportMinimumWidth = 12;
constexpr double viewportInset = 2;
constexpr double peakHeightShare = 0.78;
// Lower limit, in seconds, for the divisor in selectionBandRect, so a time line of length 0 causes
// no division by zero.
constexpr double durationFloor = 0.001;

} // namespace

OverviewWaveformView::OverviewWaveformView(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void OverviewWaveformView::setWaveform(const std::vector<WaveformSample>* samples, std::uint64_t revision,
                                       double duration, double coverage)
{
    // Compares the pointer, not the samples behind it, so a vector changed in place is noticed
    // here only through a new revision.
    if (samples == m_samples && revision == m_revision && duration == m_duration && coverage == m_coverage)
        return;
    m_samples = samples;
    m_revision = revision;
    m_duration = duration;
    m_coverage = coverage;
    update();
}

void OverviewWaveformView::setSelection(const std::optional<TimeSelection>& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    update();
}

void OverviewWaveformView::setViewport(double startFraction, double lengthFraction)
{
    if (startFraction == m_viewportStart && lengthFraction == m_viewportLength)
        return;
    m_viewportStart = startFraction;
    m_viewportLength = lengthFraction;
    update();
}

const std::vector<WaveformSample>& OverviewWaveformView::samples() const
{
    // Static, so the reference returned for a null pointer stays valid after the call.
    static const std::vector<WaveformSample> none;
    return m_samples ? *m_samples : none;
}

std::optional<QRectF> OverviewWaveformView::selectionBandRect() const
{
    if (!m_selection)
        return std::nullopt;
    // On a 220 px strip and 60 s, a selection from 30 to 45 s gives x 110 and width 55.
    const double total = std::max(m_duration, durationFloor);
    const double w = width();
    const double x = m_selection->start() / total * w;
    const double bandWidth = std::max(m_selection->duration() / total * w, bandMinimumWidth);
    return QRectF(x, 0, bandWidth, height());
}

QRectF OverviewWaveformView::viewportRect() const
{
    const double w = width();
    // On a 220 px strip a length of 0.01 would be 2.2 px and becomes 12; with a start of 0.99 the
    // left edge then moves from 217.8 to 208.
    const double frameWidth = std::max(w * m_viewportLength, viewportMinimumWidth);
    // Pulled in at the right end so the frame never runs past the strip.
    const double x = std::min(w * m_viewportStart, w - frameWidth);
    return QRectF(x, viewportInset, frameWidth, height() - 2 * viewportInset);
}

std::vector<OverviewWaveformView::PeakLine> OverviewWaveformView::peakLines() const
{
    const std::vector<WaveformSample>& shown = samples();
    const auto count = static_cast<std::int64_t>(shown.size());
    // Written as negated comparisons so that NaN ends here too, before it reaches the divisions
    // below.
    if (count == 0 || !(m_duration > 0) || !(m_coverage > 0))
        return {};
    const double covered = std::max(width() * std::min(m_coverage / m_duration, 1.0), 1.0);
    // One column per covered pixel but never more columns than samples, so each column has at
    // least one: 30 analysed seconds of 60 on 220 px give up to 110 columns.
    const auto columns = std::max<std::int64_t>(1, std::min(static_cast<std::int64_t>(std::ceil(covered)), count));
    const double ratio = static_cast<double>(count) / static_cast<double>(columns);
    std::vector<PeakLine> lines;
    lines.reserve(static_cast<std::size_t>(columns));
    for (std::int64_t m = 0; m < columns; ++m) {
        // With 5 samples in 2 columns the ratio is 2.5: column 0 takes samples 0 and 1, column 1
        // takes 2 to 4. No sample is skipped or counted twice.
        const auto lo = static_cast<std::int64_t>(static_cast<double>(m) * ratio);
        const auto hi = std::min(std::max(static_cast<std::int64_t>(static_cast<double>(m + 1) * ratio), lo + 1), count);
        float peak = 0;
        // Taking the maximum keeps a short spike visible however many samples share a column.
        // std::max keeps its first argument when the second is NaN, so such a sample leaves the
        // peak as it was.
        for (std::int64_t i = lo; i < hi; ++i)
            peak = std::max(peak, shown[static_cast<std::size_t>(i)].peak());
        // Spreads the lines from 0 to the end of the covered part; a single column would divide by
        // zero and goes to 0.
        const double x = columns == 1 ? 0.0 : static_cast<double>(m) / static_cast<double>(columns - 1) * covered;
        lines.push_back({x, static_cast<double>(peak)});
    }
    return lines;
}

std::vector<double> OverviewWaveformView::peakLineXs() const
{
    std::vector<double> xs;
    for (const PeakLine& line : peakLines())
        xs.push_back(line.x);
    return xs;
}

const QPixmap& OverviewWaveformView::canvas()
{
    const qreal ratio = devicePixelRatioF();
    // Holds everything the drawn lines depend on, including the palette for their colour and the
    // pixel ratio for a change of screen. Selection and viewport are left out, so moving them
    // reuses the pixmap.
    const CanvasKey key{m_samples, samples().size(), m_revision, m_duration, m_coverage, size(), ratio, palette().cacheKey()};
    if (m_canvasKey == key)
        return m_canvas;
    m_canvasKey = key;
    // Sized in device pixels: at ratio 2 a strip of 220 by 42 gets 440 by 84. Setting the ratio
    // before the painter opens lets the drawing below use widget coordinates.
    m_canvas = QPixmap(size() * ratio);
    m_canvas.setDevicePixelRatio(ratio);
    m_canvas.fill(Qt::transparent);
    QPainter painter(&m_canvas);
    painter.setPen(QPen(theme::withOpacity(theme::secondary(palette()), 0.5), 1));
    const double middle = height() / 2.0;
    for (const PeakLine& line : peakLines()) {
        // NaN peaks (possible only from a damaged cache) draw nothing.
        const double reach = std::isfinite(line.peak) ? line.peak * middle * peakHeightShare : 0.0;
        // The half pixel centres the one-pixel pen on a pixel column instead of on the border
        // between two.
        const double x = std::floor(line.x) + 0.5;
        painter.drawLine(QPointF(x, middle - reach), QPointF(x, middle + reach));
    }
    return m_canvas;
}

void OverviewWaveformView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel outline is not cut off at the widget's edge.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme::separator(palette()), 1));
    painter.setBrush(theme::controlBackground(palette()));
    painter.drawRoundedRect(outline, metrics::overviewRadius, metrics::overviewRadius);

    painter.drawPixmap(0, 0, canvas());

    if (const std::optional<QRectF> band = selectionBandRect()) {
        const QColor accent = theme::accent(palette());
        painter.setPen(QPen(theme::withOpacity(accent, 0.72), 1));
        painter.setBrush(theme::withOpacity(accent, 0.16));
        painter.drawRect(band->adjusted(0.5, 0.5, -0.5, -0.5));
    }

    const QColor primary = theme::primary(palette());
    painter.setPen(QPen(theme::withOpacity(primary, 0.75), 1.5));
    painter.setBrush(theme::withOpacity(primary, 0.05));
    painter.drawRoundedRect(viewportRect(), metrics::overviewViewportRadius, metrics::overviewViewportRadius);
}

void OverviewWaveformView::mousePressEvent(QMouseEvent* event)
{
    // The base class ignores the press, which lets it travel on to the parent widget.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    navigate(event->position().x());
}

void OverviewWaveformView::mouseMoveEvent(QMouseEvent* event)
{
    // Tests buttons(), the held ones, because button() is always NoButton in a move event.
    if (!(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    navigate(event->position().x());
}

void OverviewWaveformView::navigate(double x)
{
    const double w = width();
    // A drag may leave the strip while the button is held, so x can be negative or beyond the
    // width. On 220 px and 60 s, x 55 asks for 15 s and x -10 for 0.
    const double fraction = std::clamp(w > 1 ? x / w : x, 0.0, 1.0);
    emit navigateRequested(fraction * m_duration);
}

QSize OverviewWaveformView::sizeHint() const
{
    return {220, 42};
}

QSize OverviewWaveformView::minimumSizeHint() const
{
    return {40, 42};
}

} // namespace belvane
