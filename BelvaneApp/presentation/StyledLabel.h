#pragma once

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/TextStyle.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace belvane {

// A plain-text label in a text style and a foreground colour.
QLabel* styledLabel(const QString& text, TextStyle style, const QColor& colour, QWidget* parent);
// Sets the colour the widget's text is drawn in.
void setForeground(QWidget* widget, const QColor& colour);
// A decorative symbol of `size` pixels in the colour the palette gives.
DecorativeSymbol* makeSymbol(const QString& name, DecorativeSymbol::Colour colour, int size, QWidget* parent);
// The same colour whatever the palette.
DecorativeSymbol::Colour fixedColour(const QColor& colour);

// Draws the widget's text in the secondary colour of its palette.
void useSecondaryColour(QWidget* widget);

} // namespace belvane
