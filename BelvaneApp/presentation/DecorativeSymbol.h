#pragma once

#include "BelvaneApp/presentation/DecorativeWidget.h"

#include <QColor>
#include <QString>

namespace belvane {

// One bundled symbol (or, for "circle.fill", a plain disc), painted in one
// colour at a fixed square size, optionally centred on a filled disc.
class DecorativeSymbol : public DecorativeWidget {
    Q_OBJECT
public:
    DecorativeSymbol(const QString& symbol, const QColor& colour, int size, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const QColor& colour);
    QString symbol() const { return m_symbol; }
    QColor colour() const { return m_colour; }
    // A disc of `colour` fills the square and the symbol shrinks to `symbolSize`.
    void setDisc(const QColor& colour, int symbolSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_colour;
    QColor m_disc;
    int m_symbolSize = 0;
};

} // namespace belvane
