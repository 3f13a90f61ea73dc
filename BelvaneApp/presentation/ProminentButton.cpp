#include "BelvaneApp/presentation/ProminentButton.h"

#include "BelvaneApp/presentation/Icons.h"

#include <QAbstractButton>

namespace belvane {

void makeProminent(QAbstractButton* button, const QColor& tint, const QString& symbol)
{
    // A style sheet, because Fusion draws a palette's button colour as a pale
    // gradient and the prominent button must read as filled.
    const QString sheet = QStringLiteral(
        "QAbstractButton { background-color: %1; color: white; border: 1px solid %2; border-radius: 5px;"
        " padding: 4px 12px; }"
        "QAbstractButton:hover { background-color: %3; }"
        "QAbstractButton:pressed { background-color: %2; }"
        "QAbstractButton:disabled { background-color: %4; border-color: %4; color: rgba(255, 255, 255, 190); }"
        "QAbstractButton::menu-indicator { image: none; }");
    QColor disabled = tint;
    disabled.setAlphaF(0.4F);
    button->setStyleSheet(sheet.arg(tint.name(), tint.darker(125).name(), tint.lighter(108).name(),
                                    disabled.name(QColor::HexArgb)));
    if (!symbol.isEmpty())
        setProminentSymbol(button, symbol);
}

void setProminentSymbol(QAbstractButton* button, const QString& symbol)
{
    button->setIcon(symbolIcon(symbol, Qt::white));
}

} // namespace belvane
