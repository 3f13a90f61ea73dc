/*
 * Draws a scrolled stretch of a waveform and turns left-button input into calls on m_logic, which
 * holds the timeline, the selection and a running drag. New data, scrolling and drags mark the
 * cached picture m_scene stale through invalidateScene, and the next paintEvent rebuilds it before
 * drawing the playhead on top. A step that moves just the playhead keeps m_scene and goes through
 * schedulePlayheadRepaint, which limits the rate. Tile images are cached apart in m_tiles, so a
 * rebuilt picture can reuse them. m_logic works in content pixels and the widget in viewport
 * pixels; m_offset is the difference.
 */
#include "BelvaneApp/waveform/WaveformContentView.h"

#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/waveform/WaveformAccessibility.h"
#include "BelvaneApp/waveform/WaveformPlaceholder.h"
#include "BelvaneApp/waveform/WaveformTilePainter.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

// Opacities from 0 to 1: black over the parts outside the selection, the accent colour over the
// selected part.
constexpr double kDimming = 0.1;
constexpr double kBodyTint = 0.15;
constexpr double kLineWidth = 3;
// The grip is narrower than the logic's handleStripWidth, 18 against 28, so the strip reaches 5
// pixels past it on either side.
constexpr double kGripWidth = 18;
constexpr double kGripHeight = 28;
constexpr double kGripRadius = 7;
constexpr double kLabelGap = 3;
constexpr double kPlayheadWidth = 1.5;
constexpr double kFallbackRefreshRate = 60;

// A static vector lets samples() return a reference even while no samples are set.
const std::vector<WaveformSample>& noSamples()
{
    static const std::vector<WaveformSample> empty;
    return empty;
}

} // namespace

WaveformContentView::WaveformContentView(QWidget* parent)
    : QWidget(parent)
    , m_placeholder(new WaveformPlaceholder(this))
    , m_playheadFrame(new QTimer(this))
{
    // Single shot, because a delayed playhead step starts it anew with just the rest of the
    // current frame interval.
    m_playheadFrame->setSingleShot(true);
    m_playheadFrame->setTimerType(Qt::PreciseTimer);
    connect(m_playheadFrame, &QTimer::timeout, this, &WaveformContentView::repaintPlayhead);
    refreshFonts();
    // Without tracking, moves arrive only while a button is down, and updateCursor would not run
    // on hover.
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    installWaveformAccessibility();
    using Kind = WaveformAccessibleElement::Kind;
    for (const Kind kind : {Kind::selection, Kind::startHandle, Kind::endHandle, Kind::playhead})
        new WaveformAccessibleElement(kind, this);
    connect(m_placeholder, &WaveformPlaceholder::actionTriggered, this,
            &WaveformContentView::placeholderActionTriggered);
}

const std::vector<WaveformSample>& WaveformContentView::samples() const
{
    return m_samples ? *m_samples : noSamples();
}

// Samples are compared by address, not by content, so a change made in place is noticed only
// through a new revision.
void WaveformContentView::setWaveform(const std::vector<WaveformSample>* samples, std::uint64_t revision,
                                      double coverageDuration)
{
    // The panel hands the same samples in again with every playhead step.
    if (samples == m_samples && revision == m_revision && coverageDuration == m_coverage)
        return;
    m_samples = samples;
    m_revision = revision;
    m_coverage = coverageDuration;
    refreshPlaceholderVisibility();
    invalidateScene();
}

void WaveformContentView::setTimeline(double duration, std::optional<TimeSelection> selection, double playhead)
{
    // Both comparisons must come before m_logic takes the new values; afterwards they would find
    // no difference.
    const bool sceneChanged = duration != m_logic.duration() || selection != m_logic.committedSelection();
    const bool playheadMoved = playhead != m_logic.playhead();
    m_logic.setTimeline(duration, std::move(selection), playhead);
    if (sceneChanged || playheadMoved)
        announceWaveformValues(this);
    // A changed scene repaints the whole view, playhead included, so the strip repaint is needed
    // only when the playhead alone moved.
    if (sceneChanged)
        invalidateScene();
    else if (playheadMoved)
        schedulePlayheadRepaint();
}

void WaveformContentView::setPlaceholder(const QString& text, const std::optional<QString>& actionTitle)
{
    m_placeholder->setContent(text, actionTitle);
}

// The owner may hand on the same geometry twice in one layout pass; the second call returns early
// and costs no redraw.
void WaveformContentView::setScrollGeometry(int contentWidth, double offset)
{
    if (contentWidth == m_contentWidth && offset == m_offset)
        return;
    // At least 1, and the logic gets the same value, so tiles, flags and hit-testing share one
    // scale.
    m_contentWidth = std::max(contentWidth, 1);
    m_offset = offset;
    m_logic.setContentWidth(m_contentWidth);
    invalidateScene();
}

void WaveformContentView::setCallbacks(WaveformContentCallbacks callbacks)
{
    m_logic.setCallbacks(std::move(callbacks));
}

void WaveformContentView::refreshPlaceholderVisibility()
{
    m_placeholder->setVisible(samples().empty());
}

void WaveformContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_placeholder->setGeometry(rect());
    invalidateScene();
}

// A palette change needs no clearing of m_tiles: the palette's cache key is part of each tile's
// key, so old colours are not found again.
void WaveformContentView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        refreshFonts();
        invalidateScene();
    }
    // An alert or another window took the pointer: its release never comes here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        endDrag();
}

// A hidden widget gets no release, so the drag is finished here, at its last position.
void WaveformContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    endDrag();
}

// Finishes a drag as a release would, not as a cancel, so its selection can still be committed.
// Without a drag it does nothing, which lets callers call it unconditionally.
void WaveformContentView::endDrag()
{
    if (!m_logic.isDragging())
        return;
    m_logic.releaseWhereLastSeen();
    invalidateScene();
}

void WaveformContentView::refreshFonts()
{
    m_gridFont = textStyleFont(TextStyle::smallCaption, font());
    m_flagFont = m_gridFont;
    m_flagFont.setWeight(QFont::DemiBold);
}

void WaveformContentView::invalidateScene()
{
    m_sceneIsCurrent = false;
    update();
}

// Uses the displayed selection, so the flags follow a handle while it is being dragged. The sizes
// are measured with m_flagFont, the font paintHandle draws with; another font there would no
// longer fit.
std::optional<WaveformFlagPlacement> WaveformContentView::flagPlacement() const
{
    const auto& selection = m_logic.displayedSelection();
    if (!selection)
        return std::nullopt;
    const QFontMetricsF metrics(m_flagFont);
    const auto flagSize = [&](const QString& title) {
        // Padding around the text: 5 pixels left and right, 2 above and below.
        return QSizeF(metrics.horizontalAdvance(title) + 10, metrics.height() + 4);
    };
    return waveformFlags::place(m_logic.xOf(selection->start()), m_logic.xOf(selection->end()),
                                flagSize(QStringLiteral("Start")), flagSize(QStringLiteral("Ende")), m_contentWidth);
}

// Taken from the strip that accepts playhead drags, so the line stays in the middle of the area
// that can be grabbed.
double WaveformContentView::playheadCentre() const
{
    return m_logic.playheadStripLeft() + WaveformContentLogic::playheadStripWidth / 2 - m_offset;
}

QRect WaveformContentView::playheadRect() const
{
    const double centre = playheadCentre();
    const int left = static_cast<int>(std::floor(centre - kPlayheadWidth / 2));
    return {left, 0, static_cast<int>(std::ceil(centre + kPlayheadWidth / 2)) - left, height()};
}

// Whole milliseconds, rounded down: 60 Hz gives 16 and 144 Hz gives 6. The lower bound of 1 keeps
// rates above 1000 Hz from giving 0, and a missing screen or a rate of 1 or less falls back to 60
// Hz.
int WaveformContentView::frameInterval() const
{
    const double rate = screen() && screen()->refreshRate() > 1 ? screen()->refreshRate() : kFallbackRefreshRate;
    return std::max(1, static_cast<int>(std::floor(1000 / rate)));
}

void WaveformContentView::schedulePlayheadRepaint()
{
    // The waiting timer reads the playhead when it fires, so steps arriving meanwhile need nothing
    // more and the latest position wins.
    if (m_playheadFrame->isActive())
        return;
    // The first step ever counts as a full interval ago and is repainted at once.
    const qint64 since = m_sinceLastPlayheadFrame.isValid() ? m_sinceLastPlayheadFrame.elapsed() : frameInterval();
    // A step before the asked-for paint has come joins that paint.
    if (m_playheadPaintPending || since >= frameInterval()) {
        repaintPlayhead();
        return;
    }
    // Waits out the rest of the interval: at 16 ms per frame, a step 6 ms after the last repaint
    // starts the timer with 10.
    m_playheadFrame->start(static_cast<int>(frameInterval() - since));
}

void WaveformContentView::repaintPlayhead()
{
    m_sinceLastPlayheadFrame.restart();
    m_playheadPaintPending = true;
    const QRect now = playheadRect();
    // Neighbouring strips go as one rectangle, which the raster engine fills fastest.
    if (m_paintedPlayhead.isNull() || m_paintedPlayhead.adjusted(-8, 0, 8, 0).intersects(now)) {
        update(m_paintedPlayhead.united(now));
        return;
    }
    update(m_paintedPlayhead);
    update(now);
}

void WaveformContentView::paintEvent(QPaintEvent* event)
{
    // A resize or a move to a screen with another pixel ratio is caught by sceneFits, even when
    // nothing marked the picture stale.
    if (!m_sceneIsCurrent || !sceneFits())
        renderScene();
    QPainter painter(this);
    // One exposed rectangle at a time: under a plain rectangle clip the picture
    // and the opaque playhead are blitted on this thread; a clip region or path
    // would send every row of them through Qt's thread pool.
    for (const QRect& exposed : event->region()) {
        painter.setClipRect(exposed);
        painter.drawPixmap(0, 0, m_scene);
        paintPlayhead(painter);
    }
    // Recorded at paint time, not when the update was asked for: the next step must erase what is
    // really on screen.
    m_paintedPlayhead = playheadRect();
    m_playheadPaintPending = false;
}

bool WaveformContentView::sceneFits() const
{
    const qreal dpr = devicePixelRatioF();
    // Compares with the same rounded product that renderScene allocates. At a ratio of 1.25 a
    // width of 801 gives 1001 both times, so a fractional ratio does not force a redraw on every
    // paint.
    return m_scene.size() == size() * dpr && m_scene.devicePixelRatio() == dpr;
}

void WaveformContentView::renderScene()
{
    ++m_sceneRenders;
    m_sceneIsCurrent = true;
    if (!sceneFits()) {
        const qreal dpr = devicePixelRatioF();
        m_scene = QPixmap(size() * dpr);
        m_scene.setDevicePixelRatio(dpr);
    }
    // The pixmap is reused between renders, so the old picture has to be wiped first. Transparency
    // lets the background behind this view show through.
    m_scene.fill(Qt::transparent);
    QPainter painter(&m_scene);
    // Only the top corners are rounded: the scroll bar lies below.
    QPainterPath clip;
    // The rectangle reaches one radius below the view, which pushes its lower arcs out of sight.
    clip.addRoundedRect(QRectF(0, 0, width(), height() + metrics::waveformRadius), metrics::waveformRadius, metrics::waveformRadius);
    painter.setClipPath(clip);
    const auto flags = flagPlacement();
    if (!samples().empty())
        paintTiles(painter, flags);
    // The order matters: the clip and paintTiles work in viewport pixels, with paintTiles
    // subtracting m_offset itself, while paintSelection draws in content pixels and needs this
    // shift.
    painter.translate(-m_offset, 0);
    if (flags)
        paintSelection(painter, *flags);
}

// The key must name everything that shapes the image, or a stale tile would be shown. Offset,
// selection and playhead are left out because they are drawn elsewhere, so scrolling and dragging
// reuse the tiles.
const QPixmap& WaveformContentView::tileImage(int index)
{
    const auto tile = waveformTiles::tileAt(index, m_contentWidth, m_logic.duration());
    const qreal dpr = devicePixelRatioF();
    const WaveformTileKey key{index,     m_revision, m_logic.duration(), m_coverage, tile.start, tile.end,
                              QSize(tile.width, height()), dpr, palette().cacheKey()};
    if (const QPixmap* cached = m_tiles.find(key))
        return *cached;
    ++m_renderedTiles;
    return m_tiles.store(key, waveformTiles::renderEnvelopeTile(samples(), m_coverage, tile, height(), dpr));
}

void WaveformContentView::paintTiles(QPainter& painter, const std::optional<WaveformFlagPlacement>& flags)
{
    const int tileWidth = waveformTiles::tileWidth;
    const double left = m_offset;
    const double right = width() + m_offset;
    const int count = waveformTiles::tileCount(m_contentWidth);
    const int first = std::clamp(static_cast<int>(std::floor(left / tileWidth)), 0, count - 1);
    // The right edge is exclusive, hence the minus 1: at offset 0, a view exactly two tiles wide
    // draws tiles 0 and 1 but not 2. Both clamps need a count of at least 1.
    const int last = std::clamp(static_cast<int>(std::floor((right - 1) / tileWidth)), first, count - 1);
    // The grid goes beneath the cached envelopes; it is drawn with the picture
    // so a label near a tile's edge is never cut. A label under a flag is left out.
    for (int i = first; i <= last; ++i) {
        const auto tile = waveformTiles::tileAt(i, m_contentWidth, m_logic.duration());
        const auto showsLabel = [&](const QRectF& label) {
            // The label comes in the tile's own pixels and the flags in content pixels, so it is
            // moved by tile.x before the two are compared.
            return !flags || waveformFlags::labelIsClear(label.translated(tile.x, 0), *flags);
        };
        painter.save();
        painter.translate(tile.x - m_offset, 0);
        waveformTiles::drawGrid(painter, QSizeF(tile.width, height()), tile.start, tile.end, palette(), m_gridFont,
                                showsLabel);
        painter.restore();
    }
    for (int i = first; i <= last; ++i)
        painter.drawPixmap(QPointF(i * tileWidth - m_offset, 0), tileImage(i));
}

// Needs a displayed selection; renderScene calls it only when flagPlacement found one. Handles
// come last so that flags and grips cover the boundary lines.
void WaveformContentView::paintSelection(QPainter& painter, const WaveformFlagPlacement& flags)
{
    const auto& selection = *m_logic.displayedSelection();
    const double startX = m_logic.xOf(selection.start());
    const double endX = m_logic.xOf(selection.end());
    const double w = m_contentWidth;
    const double h = height();
    const QColor accent = theme::accent(palette());
    const QColor dim = theme::withOpacity(Qt::black, kDimming);
    painter.fillRect(QRectF(0, 0, std::max(startX, 0.0), h), dim);
    painter.fillRect(QRectF(endX, 0, std::max(w - endX, 0.0), h), dim);
    painter.fillRect(QRectF(startX, 0, std::max(endX - startX, 0.0), h), theme::withOpacity(accent, kBodyTint));
    // Centred on the boundary: at startX 100 the line covers 98.5 to 101.5.
    painter.fillRect(QRectF(startX - kLineWidth / 2, 0, kLineWidth, h), accent);
    painter.fillRect(QRectF(endX - kLineWidth / 2, 0, kLineWidth, h), accent);
    paintHandle(painter, startX, flags.start, QStringLiteral("Start"));
    paintHandle(painter, endX, flags.end, QStringLiteral("Ende"));
}

void WaveformContentView::paintHandle(QPainter& painter, double boundaryX, const QRectF& label, const QString& title)
{
    const double centre = m_logic.handleStripLeft(boundaryX) + WaveformContentLogic::handleStripWidth / 2;
    const QColor accent = theme::accent(palette());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(theme::withOpacity(accent, 0.65), 1));
    painter.setBrush(theme::controlBackground(palette()));
    // Half a pixel inwards on each side, so the 1-pixel outline stays within the label's
    // rectangle.
    const QRectF capsule = label.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(m_flagFont);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(label, Qt::AlignCenter, title);
    const QRectF grip(centre - kGripWidth / 2, label.bottom() + kLabelGap, kGripWidth, kGripHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawRoundedRect(grip, kGripRadius, kGripRadius);
    painter.setPen(QPen(theme::withOpacity(Qt::white, 0.9), 1.5, Qt::SolidLine, Qt::RoundCap));
    for (const double dy : {-3.0, 0.0, 3.0})
        painter.drawLine(QPointF(grip.center().x() - 4, grip.center().y() + dy),
                         QPointF(grip.center().x() + 4, grip.center().y() + dy));
    painter.restore();
}

void WaveformContentView::paintPlayhead(QPainter& painter)
{
    const double centre = playheadCentre();
    // Beside a rounded top corner the line starts where the corner's arc does.
    const double fromEdge = std::min(centre, width() - centre);
    const double r = metrics::waveformRadius;
    const double top = fromEdge < r ? r - std::sqrt(std::max(0.0, r * r - (r - fromEdge) * (r - fromEdge))) : 0.0;
    // Opaque and unblended: a translucent fill would go row by row through Qt's thread pool.
    painter.fillRect(QRectF(centre - kPlayheadWidth / 2, std::ceil(top), kPlayheadWidth, height() - std::ceil(top)),
                     theme::accent(palette()));
}

// Takes content pixels. It is not called while a drag runs, so the pointer keeps its shape even
// when it leaves the strip.
void WaveformContentView::updateCursor(double x)
{
    switch (m_logic.hitTest(x)) {
    case WaveformHit::playhead:
    case WaveformHit::startHandle:
    case WaveformHit::endHandle:
        setCursor(Qt::SizeHorCursor);
        break;
    case WaveformHit::body:
        setCursor(Qt::OpenHandCursor);
        break;
    case WaveformHit::background:
        setCursor(Qt::CrossCursor);
        break;
    }
}

void WaveformContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_logic.press(contentX(event->position()));
    invalidateScene();
}

void WaveformContentView::mouseMoveEvent(QMouseEvent* event)
{
    const double x = contentX(event->position());
    // The button went up unseen. The drag ends at its last known position, and this move then
    // counts as plain hovering.
    if (m_logic.isDragging() && !(event->buttons() & Qt::LeftButton))
        endDrag();
    if (!m_logic.isDragging()) {
        updateCursor(x);
        return;
    }
    m_logic.move(x);
    invalidateScene();
}

void WaveformContentView::mouseReleaseEvent(QMouseEvent* event)
{
    // The drag may already have been ended by a lost focus or window; its late release must not
    // commit again.
    if (event->button() != Qt::LeftButton || !m_logic.isDragging())
        return;
    m_logic.release(contentX(event->position()));
    updateCursor(contentX(event->position()));
    invalidateScene();
}

void WaveformContentView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!m_logic.isDragging())
        setCursor(Qt::ArrowCursor);
}

} // namespace belvane
