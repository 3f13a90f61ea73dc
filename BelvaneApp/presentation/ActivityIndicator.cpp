/*
 * Paints a spinner driven by a timer that runs from the show event to the hide event. Each tick
 * advances the angle and requests a repaint, which draws a full ring and a brighter or darker arc
 * over it.
 */
#include "BelvaneApp/presentation/ActivityIndicator.h"

#include "BelvaneApp/presentation/ThemeColors.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace belvane {

ActivityIndicator::ActivityIndicator(int diameter, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    // Steps of 30 degrees every 80 ms make a full turn in 960 ms.
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A diameter of 16 gives a stroke of 2; below 12 the minimum of 1.5 applies.
    const double stroke = std::max(1.5, m_diameter / 8.0);
    const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.setPen(QPen(theme::tertiary(palette()), stroke));
    painter.drawEllipse(box);
    QPen arc(theme::secondary(palette()), stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

void ActivityIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}

} // namespace belvane
