#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;

namespace belvane {

// The prominent look: the button filled with `tint`, its text and symbol in
// white. A disabled button keeps the palette's own disabled colours.
void makeProminent(QAbstractButton* button, const QColor& tint, const QString& symbol = {});
// Changes the symbol of a prominent button, in white.
void setProminentSymbol(QAbstractButton* button, const QString& symbol);

} // namespace belvane
