/*
 * Paints a fixed 16-pixel spinner whose timer runs only between show and hide events; each tick
 * moves the angle that the next paint reads.
 */
#include "BelvaneApp/presentation/ActivitySpinner.h"

#include "BelvaneApp/presentation/ThemeColors.h"

#include <QPainter>

namespace belvane {

ActivitySpinner::ActivitySpinner(const QString& accessibleName, QWidget* parent)
    : QWidget(parent)
{
    setAccessibleName(accessibleName);
    setFixedSize(16, 16);
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves a 12 by 12 ring. Its 2-pixel pen reaches 1 pixel past the outline, so
    // nothing is cut off at the widget's edge.
    const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen track(theme::withOpacity(theme::primary(palette()), 0.15), 2);
    painter.setPen(track);
    painter.drawEllipse(ring);
    QPen arc(theme::secondary(palette()), 2);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt takes sixteenths of a degree, counter-clockwise; the negated start makes the arc turn
    // clockwise.
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}

void ActivitySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ActivitySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace belvane
