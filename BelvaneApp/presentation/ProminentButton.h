#pragma once

#include <QColor>
#include <QString>

class QAbstractButton;

namespace belvane {

// The prominent look: the button filled with `tint`, its text and symbol in
// white. A disabled button keeps the palette's own disabled colours; a focused
// one shows a ring that stands out from the face and from the window.
void makeProminent(QAbstractButton* button, const QColor& tint, const QString& symbol = {});
// Gives the button back its ordinary look.
void clearProminent(QAbstractButton* button);
// Changes the symbol of a prominent button, in white.
void setProminentSymbol(QAbstractButton* button, const QString& symbol);

} // namespace belvane
