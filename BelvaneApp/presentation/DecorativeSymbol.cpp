/*
 * Paints an icon centred in a fixed square, with an optional filled circle behind it. The setters
 * only store what to draw and ask for a repaint. Colours are kept as functions of the palette and
 * resolved while painting, where the tinted icon is rebuilt only if its name or colour has
 * changed.
 */
#include "BelvaneApp/presentation/DecorativeSymbol.h"

#include "BelvaneApp/presentation/AccessibleOverride.h"
#include "BelvaneApp/presentation/Icons.h"

#include <QPainter>

#include <algorithm>

namespace belvane {


// The accessible override comes first because it must be in place before anything asks for the
// widget's interface. Mouse events pass through to the widget underneath.
DecorativeSymbol::DecorativeSymbol(const QString& name, int symbolSize, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
    , m_symbolSize(symbolSize)
    , m_colour([](const QPalette& palette) { return palette.color(QPalette::WindowText); })
{
    setAccessibleOverride(this, {QAccessible::Graphic});
    setAccessibleHidden(this, true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DecorativeSymbol::setSymbol(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

// Also ends keepOriginalColours(), so the later of the two calls decides.
void DecorativeSymbol::setColour(Colour colour)
{
    m_colour = std::move(colour);
    m_originalColours = false;
    update();
}

void DecorativeSymbol::keepOriginalColours()
{
    m_originalColours = true;
    update();
}

void DecorativeSymbol::setBackdrop(Colour colour, int diameter)
{
    m_backdrop = std::move(colour);
    m_backdropDiameter = diameter;
    // The circle may be larger than the symbol and change the size hint, so the layout has to ask
    // again.
    updateGeometry();
    update();
}

QColor DecorativeSymbol::currentColour() const
{
    return m_colour(palette());
}

QSize DecorativeSymbol::sizeHint() const
{
    // A 20-pixel symbol on a 32-pixel circle asks for 32 by 32; without a circle the diameter is 0
    // and the symbol's size counts.
    const int side = std::max(m_symbolSize, m_backdropDiameter);
    return {side, side};
}

void DecorativeSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    // Calling an empty std::function throws, so the backdrop is tested before use.
    if (m_backdrop && m_backdropDiameter > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_backdrop(palette()));
        const double radius = m_backdropDiameter / 2.0;
        painter.drawEllipse(centre, radius, radius);
    }
    // Opaque red gives a key ending in "#ffff0000", so a theme change that alters the colour also
    // replaces the cached icon. With original colours the name alone is enough.
    const QString key = m_originalColours ? m_name : m_name + QLatin1Char('#') + QString::number(currentColour().rgba(), 16);
    if (key != m_iconKey) {
        m_icon = m_originalColours ? symbolSource(m_name) : symbolIcon(m_name, currentColour());
        m_iconKey = key;
    }
    // In a 32-pixel square the centre is 16, so a 20-pixel symbol starts at 6; fractions are cut
    // off to whole pixels.
    const QRect target(QPoint(static_cast<int>(centre.x() - m_symbolSize / 2.0), static_cast<int>(centre.y() - m_symbolSize / 2.0)),
                       QSize(m_symbolSize, m_symbolSize));
    m_icon.paint(&painter, target);
}

} // namespace belvane
