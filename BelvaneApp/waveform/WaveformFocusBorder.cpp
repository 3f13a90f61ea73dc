/*
 * Draws the outline from two stored inputs, keyboard focus and the accessibility settings; the
 * setters record them and schedule a repaint, and paintEvent() derives colour and width.
 */
#include "BelvaneApp/waveform/WaveformFocusBorder.h"

#include "BelvaneApp/presentation/Metrics.h"
#include "BelvaneApp/presentation/ThemeColors.h"

#include <QPainter>

namespace belvane {

WaveformFocusBorder::WaveformFocusBorder(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void WaveformFocusBorder::setFocused(bool focused)
{
    if (focused == m_focused)
        return;
    m_focused = focused;
    update();
}

void WaveformFocusBorder::setAccessibilitySettings(AccessibilitySettings settings)
{
    m_settings = settings;
    update();
}

void WaveformFocusBorder::paintEvent(QPaintEvent*)
{
    QColor colour = theme::separator(palette());
    double lineWidth = 1;
    // Focus comes first, so a focused border keeps the accent colour under increased contrast too.
    if (m_focused) {
        colour = theme::accent(palette());
        lineWidth = 2;
    } else if (m_settings.increasedContrast) {
        colour = theme::withOpacity(theme::primary(palette()), 0.7);
        lineWidth = 2;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(colour, lineWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so half its width would fall outside the widget and be
    // clipped. A 2 px line is therefore drawn 1 px further in.
    const double inset = lineWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), metrics::waveformRadius, metrics::waveformRadius);
}

} // namespace belvane
