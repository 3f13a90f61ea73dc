#include "BelvaneApp/presentation/DecorativeSymbol.h"

#include "BelvaneApp/presentation/Icons.h"

#include <QPainter>

namespace belvane {

DecorativeSymbol::DecorativeSymbol(const QString& symbol, const QColor& colour, int size, QWidget* parent)
    : DecorativeWidget(parent)
    , m_symbol(symbol)
    , m_colour(colour)
{
    setFixedSize(size, size);
}

void DecorativeSymbol::setSymbol(const QString& symbol, const QColor& colour)
{
    if (symbol == m_symbol && colour == m_colour)
        return;
    m_symbol = symbol;
    m_colour = colour;
    update();
}

void DecorativeSymbol::setDisc(const QColor& colour, int symbolSize)
{
    m_disc = colour;
    m_symbolSize = symbolSize;
    update();
}

void DecorativeSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRect symbolArea = rect();
    if (m_disc.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_disc);
        painter.drawEllipse(rect());
        symbolArea = QRect(0, 0, m_symbolSize, m_symbolSize);
        symbolArea.moveCenter(rect().center());
    }
    if (m_symbol == QLatin1String("circle.fill")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(rect());
        return;
    }
    symbolIcon(m_symbol, m_colour).paint(&painter, symbolArea);
}

} // namespace belvane
