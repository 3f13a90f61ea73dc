/*
 * A scroll area whose viewport is the waveform content view, adding zoom, scrolling, focus and the
 * rounded background. relayout turns zoom and viewport width into a content width and a scroll
 * range, and scrollContentsBy passes later offsets on; both hand the result to the content view
 * and emit geometryChanged. Pointer and paint events of the viewport are let through to the
 * content view, while arrow keys go to the handler given by the owner.
 */
#include "BelvaneApp/waveform/WaveformDetailArea.h"

#include "BelvaneApp/waveform/WaveformContentView.h"
#include "BelvaneApp/waveform/WaveformFocusBorder.h"
#include "BelvaneApp/waveform/WaveformNavigation.h"
#include "BelvaneApp/presentation/Metrics.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace belvane {

WaveformDetailArea::WaveformDetailArea(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_content(new WaveformContentView)
    , m_border(new WaveformFocusBorder(this))
{
    setObjectName(QStringLiteral("editor.waveform"));
    setAccessibleName(QStringLiteral("Wellenform-Editor"));
    setAccessibleDescription(QStringLiteral(
        "Klicken setzt die Abspielposition. Ziehen erstellt eine Auswahl. Pfeiltasten verschieben den gewählten "
        "Schnittpunkt. Die Leertaste startet oder pausiert die Wiedergabe."));
    setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of its viewport, which is why the content view was created
    // without a parent.
    setViewport(m_content);
    // The rounded background of the area shows through the content.
    m_content->setAutoFillBackground(false);
    // Always shown, so the viewport keeps its height when zooming makes the content wider than the
    // view.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    horizontalScrollBar()->setSingleStep(20);
    // Raised last, so the border lies above the viewport.
    m_border->raise();
}

void WaveformDetailArea::setZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    relayout();
}

// At least 1, so layouts made before the view has a size still compute with a positive width.
int WaveformDetailArea::viewportWidth() const
{
    return std::max(1, viewport()->width());
}

double WaveformDetailArea::scrollOffset() const
{
    return waveformNavigation::clampOffset(horizontalScrollBar()->value(), m_contentWidth, viewportWidth());
}

// Keeps 0 <= minimum <= ideal: (200, 150) gives an ideal of 200. updateGeometry makes the parent
// layout ask for the hints again.
void WaveformDetailArea::setDetailHeights(int minimum, int ideal)
{
    m_minimumHeight = std::max(0, minimum);
    m_idealHeight = std::max(m_minimumHeight, ideal);
    updateGeometry();
}

void WaveformDetailArea::setKeyHandler(std::function<bool(int, Qt::KeyboardModifiers)> handler)
{
    m_keyHandler = std::move(handler);
}

QSize WaveformDetailArea::sizeHint() const
{
    return {400, m_idealHeight};
}

QSize WaveformDetailArea::minimumSizeHint() const
{
    return {120, m_minimumHeight};
}

// The centre is kept as a fraction of the content. With value 300, view 400 and content 1000 it is
// 500 / 1000 = 0.5; if the content grows to 2000, the new value is 0.5 * 2000 - 200 = 800. A
// repeated call with equal sizes leaves the value alone.
void WaveformDetailArea::relayout()
{
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewportWidth();
    const int contentWidth = waveformNavigation::contentWidth(width, m_zoom);
    // A new width or zoom keeps the time in the middle of the view where it was.
    const bool keepsCentre = m_laidOutWidth > 1 && m_contentWidth > 0
                             && (contentWidth != m_contentWidth || width != m_laidOutWidth);
    const double centre = (bar->value() + m_laidOutWidth / 2.0) / m_contentWidth;
    // Set after the old centre is computed, but before the bar is touched: changing the range or
    // value can call scrollContentsBy, which reads the content width.
    m_contentWidth = contentWidth;
    m_laidOutWidth = width;
    bar->setPageStep(width);
    // The range comes before the value, since the bar would cut a value beyond its old maximum.
    bar->setRange(0, std::max(0, contentWidth - width));
    if (keepsCentre)
        bar->setValue(static_cast<int>(std::lround(centre * contentWidth - width / 2.0)));
    m_content->setScrollGeometry(m_contentWidth, scrollOffset());
    m_border->setGeometry(rect());
    emit geometryChanged();
}

bool WaveformDetailArea::event(QEvent* event)
{
    // The area's own paint has to be caught here, because a scroll area's paintEvent receives the
    // viewport's paints.
    if (event->type() == QEvent::Paint) {
        paintBackground(static_cast<QPaintEvent*>(event)->region());
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void WaveformDetailArea::paintBackground(const QRegion& exposed)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), metrics::waveformRadius, metrics::waveformRadius);
    const QColor base = palette().color(QPalette::Base);
    // Away from the rounded corners a plain rectangle: the playhead's strips
    // come through here with every frame, and an antialiased path's rows would
    // be filled through Qt's thread pool.
    const int r = static_cast<int>(std::ceil(metrics::waveformRadius));
    // Squares of one radius at the four corners. With radius 10, a full-height strip at x 200 in
    // an area 400 wide touches none and is filled plainly, while one at x 5 takes the path.
    const QRect corners[] = {QRect(0, 0, r, r), QRect(width() - r, 0, r, r), QRect(0, height() - r, r, r),
                             QRect(width() - r, height() - r, r, r)};
    for (const QRect& part : exposed) {
        painter.setClipRect(part);
        const bool nearCorner = std::any_of(std::begin(corners), std::end(corners),
                                            [&](const QRect& corner) { return corner.intersects(part); });
        if (nearCorner)
            painter.fillPath(path, base);
        else
            painter.fillRect(part, base);
    }
}

bool WaveformDetailArea::viewportEvent(QEvent* event)
{
    // The content view paints and takes the pointer itself.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The area takes the focus for the content, since the keys are handled here; returning
        // false still delivers the press to the content view.
        if (focusPolicy() & Qt::ClickFocus)
            setFocus(Qt::MouseFocusReason);
        return false;
    case QEvent::Resize:
        // The viewport already has its new size here, so relayout reads the real width.
        relayout();
        return false;
    case QEvent::Paint:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::Leave:
        return false;
    default:
        return QAbstractScrollArea::viewportEvent(event);
    }
}

void WaveformDetailArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The deltas are ignored and the absolute offset is read again, so rounding cannot add up over
// many scrolls.
void WaveformDetailArea::scrollContentsBy(int, int)
{
    m_content->setScrollGeometry(m_contentWidth, scrollOffset());
    emit geometryChanged();
}

void WaveformDetailArea::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Without a handler, or when it answers false, the key is ignored and goes on to the parent.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && m_keyHandler && m_keyHandler(key, event->modifiers())) {
        event->accept();
        return;
    }
    // Never the scroll area's own arrow and page scrolling.
    event->ignore();
}

void WaveformDetailArea::wheelEvent(QWheelEvent* event)
{
    // The only scrolling is horizontal, so an ordinary wheel turn scrolls sideways.
    const QPoint delta = event->angleDelta();
    const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    QScrollBar* bar = horizontalScrollBar();
    const int before = bar->value();
    // A common wheel notch is 120 units, giving 120 * 20 * 3 / 120 = 60 pixels at a single step of
    // 20. Dividing last keeps smaller turns: 40 units still move 20 pixels.
    bar->setValue(before - steps * bar->singleStep() * 3 / 120);
    // At either end of the range the value stays put, and the event is passed on to the parent.
    event->setAccepted(bar->value() != before);
}

void WaveformDetailArea::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    m_border->setFocused(true);
}

void WaveformDetailArea::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_border->setFocused(false);
    // A drag does not outlive the focus; it is finished where the pointer was last seen.
    m_content->endDrag();
}

} // namespace belvane
