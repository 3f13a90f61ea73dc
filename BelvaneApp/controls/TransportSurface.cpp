/*
 * Paints a rounded capsule whose fill and outline follow from the palette and the accessibility
 * settings. The choice of colours is a static function without widget state, and each paint asks
 * it again, so a palette change needs no stored colours to be refreshed.
 */
#include "BelvaneApp/controls/TransportSurface.h"

#include "BelvaneApp/presentation/ThemeColors.h"

#include <QPainter>
#include <QPainterPath>

namespace belvane {

TransportSurface::TransportSurface(QWidget* parent)
    : QWidget(parent)
{
}

void TransportSurface::setAccessibilitySettings(AccessibilitySettings settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    update();
}

TransportSurface::Look TransportSurface::look(const QPalette& palette, AccessibilitySettings settings)
{
    const QColor primary = theme::primary(palette);
    if (!settings.reduceTransparency) {
        Look translucent{theme::withOpacity(theme::controlBackground(palette), 0.85), 0.0, QColor()};
        // Contrast adds an outline of 2 here but leaves the fill translucent; only reduced
        // transparency makes it opaque.
        if (settings.increasedContrast)
            translucent = {translucent.fill, 2.0, theme::withOpacity(primary, 0.62)};
        return translucent;
    }
    if (settings.increasedContrast)
        return {theme::controlBackground(palette), 2.0, theme::withOpacity(primary, 0.62)};
    return {theme::controlBackground(palette), 1.0, theme::withOpacity(primary, 0.24)};
}

void TransportSurface::paintEvent(QPaintEvent*)
{
    const Look surface = look(palette(), m_settings);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so half of it would be clipped at the widget's edge. For a
    // 200 x 40 widget and a stroke of 2, the path is 198 x 38 with radius 19.
    const double inset = surface.strokeWidth / 2.0;
    const QRectF capsule = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double radius = capsule.height() / 2.0;
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, surface.fill);
    // A QPen of width 0 still draws a hairline, so no outline means no stroke call.
    if (surface.strokeWidth <= 0)
        return;
    QPen pen(surface.stroke, surface.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
}

} // namespace belvane
