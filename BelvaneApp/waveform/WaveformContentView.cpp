#include "BelvaneApp/waveform/WaveformContentView.h"

#include "BelvaneApp/presentation/TextStyle.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "BelvaneApp/waveform/WaveformAccessibility.h"
#include "BelvaneApp/waveform/WaveformPlaceholder.h"
#include "BelvaneApp/waveform/WaveformTilePainter.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace belvane {

namespace {

constexpr double kCornerRadius = 10;
constexpr double kDimming = 0.1;
constexpr double kBodyTint = 0.15;
constexpr double kLineWidth = 3;
constexpr double kGripWidth = 18;
constexpr double kGripHeight = 28;
constexpr double kGripRadius = 7;
constexpr double kLabelGap = 3;
constexpr double kLabelShift = 18;
constexpr double kLabelEdge = 24;
constexpr double kPlayheadWidth = 1.5;

const std::vector<WaveformSample>& noSamples()
{
    static const std::vector<WaveformSample> empty;
    return empty;
}

} // namespace

WaveformContentView::WaveformContentView(QWidget* parent)
    : QWidget(parent)
    , m_placeholder(new WaveformPlaceholder(this))
{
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

void WaveformContentView::setWaveform(const std::vector<WaveformSample>* samples, std::uint64_t revision,
                                      double coverageDuration)
{
    m_samples = samples;
    m_revision = revision;
    m_coverage = coverageDuration;
    refreshPlaceholderVisibility();
    update();
}

void WaveformContentView::setTimeline(double duration, std::optional<TimeSelection> selection, double playhead)
{
    const bool valuesChanged = selection != m_logic.committedSelection() || playhead != m_logic.playhead();
    m_logic.setTimeline(duration, std::move(selection), playhead);
    if (valuesChanged)
        announceWaveformValues(this);
    update();
}

void WaveformContentView::setPlaceholder(const QString& text, const std::optional<QString>& actionTitle)
{
    m_placeholder->setContent(text, actionTitle);
}

void WaveformContentView::setScrollGeometry(int contentWidth, double offset)
{
    if (contentWidth == m_contentWidth && offset == m_offset)
        return;
    m_contentWidth = std::max(contentWidth, 1);
    m_offset = offset;
    m_logic.setContentWidth(m_contentWidth);
    update();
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
}

void WaveformContentView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    // An alert or another window took the pointer: its release never comes here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        endDrag();
}

void WaveformContentView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    endDrag();
}

void WaveformContentView::endDrag()
{
    if (!m_logic.isDragging())
        return;
    m_logic.releaseWhereLastSeen();
    update();
}

void WaveformContentView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Only the top corners are rounded: the scroll bar lies below.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), height() + kCornerRadius), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    if (!samples().empty())
        paintTiles(painter, event->rect());
    painter.translate(-m_offset, 0);
    if (m_logic.displayedSelection())
        paintSelection(painter);
    paintPlayhead(painter);
}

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

void WaveformContentView::paintTiles(QPainter& painter, const QRect& exposed)
{
    const int tileWidth = waveformTiles::tileWidth;
    const double left = exposed.left() + m_offset;
    const double right = exposed.right() + 1 + m_offset;
    const int count = waveformTiles::tileCount(m_contentWidth);
    const int first = std::clamp(static_cast<int>(std::floor(left / tileWidth)), 0, count - 1);
    const int last = std::clamp(static_cast<int>(std::floor((right - 1) / tileWidth)), first, count - 1);
    const QFont gridFont = textStyleFont(TextStyle::caption2, font());
    // The grid goes beneath the cached envelopes; it is drawn per frame so a
    // label near a tile's edge is never cut.
    for (int i = first; i <= last; ++i) {
        const auto tile = waveformTiles::tileAt(i, m_contentWidth, m_logic.duration());
        painter.save();
        painter.translate(tile.x - m_offset, 0);
        waveformTiles::drawGrid(painter, QSizeF(tile.width, height()), tile.start, tile.end, palette(), gridFont);
        painter.restore();
    }
    for (int i = first; i <= last; ++i)
        painter.drawPixmap(QPointF(i * tileWidth - m_offset, 0), tileImage(i));
}

void WaveformContentView::paintSelection(QPainter& painter)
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
    painter.fillRect(QRectF(startX - kLineWidth / 2, 0, kLineWidth, h), accent);
    painter.fillRect(QRectF(endX - kLineWidth / 2, 0, kLineWidth, h), accent);
    paintHandle(painter, startX, QStringLiteral("Start"));
    paintHandle(painter, endX, QStringLiteral("Ende"));
}

void WaveformContentView::paintHandle(QPainter& painter, double boundaryX, const QString& title)
{
    const double stripLeft = m_logic.handleStripLeft(boundaryX);
    const double centre = stripLeft + WaveformContentLogic::handleStripWidth / 2;
    double shift = 0;
    if (boundaryX < kLabelEdge)
        shift = kLabelShift;
    else if (boundaryX > m_contentWidth - kLabelEdge)
        shift = -kLabelShift;
    QFont labelFont = textStyleFont(TextStyle::caption2, font());
    labelFont.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(labelFont);
    const QSizeF labelSize(metrics.horizontalAdvance(title) + 10, metrics.height() + 4);
    const QRectF label(centre - labelSize.width() / 2 + shift, 0, labelSize.width(), labelSize.height());
    const QColor accent = theme::accent(palette());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(theme::withOpacity(accent, 0.65), 1));
    painter.setBrush(theme::controlBackground(palette()));
    const QRectF capsule = label.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setFont(labelFont);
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
    const double centre = m_logic.playheadStripLeft() + WaveformContentLogic::playheadStripWidth / 2;
    painter.fillRect(QRectF(centre - kPlayheadWidth / 2, 0, kPlayheadWidth, height()),
                     theme::withOpacity(theme::accent(palette()), 0.95));
}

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
    update();
}

void WaveformContentView::mouseMoveEvent(QMouseEvent* event)
{
    const double x = contentX(event->position());
    if (m_logic.isDragging() && !(event->buttons() & Qt::LeftButton))
        endDrag();
    if (!m_logic.isDragging()) {
        updateCursor(x);
        return;
    }
    m_logic.move(x);
    update();
}

void WaveformContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_logic.isDragging())
        return;
    m_logic.release(contentX(event->position()));
    updateCursor(contentX(event->position()));
    update();
}

void WaveformContentView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!m_logic.isDragging())
        setCursor(Qt::ArrowCursor);
}

} // namespace belvane
