#include "BelvaneApp/presentation/ProminentButton.h"

#include "BelvaneApp/presentation/Icons.h"

#include <QAbstractButton>
#include <QPalette>

namespace belvane {

void makeProminent(QAbstractButton* button, const QColor& tint, const QString& symbol)
{
    QPalette palette = button->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, tint);
        palette.setColor(group, QPalette::ButtonText, Qt::white);
    }
    button->setPalette(palette);
    if (!symbol.isEmpty())
        setProminentSymbol(button, symbol);
}

void setProminentSymbol(QAbstractButton* button, const QString& symbol)
{
    button->setIcon(symbolIcon(symbol, Qt::white));
}

} // namespace belvane
