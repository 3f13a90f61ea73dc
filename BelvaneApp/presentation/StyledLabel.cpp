/*
 * Builds labels and symbols in a given colour and recolours existing widgets. Text colours all go
 * through setForeground, which changes the widget's own palette, while symbols get a function that
 * maps a palette to a colour.
 */
#include "BelvaneApp/presentation/StyledLabel.h"

#include "BelvaneApp/presentation/ThemeColors.h"

#include <QLabel>
#include <QWidget>

namespace belvane {

QLabel* styledLabel(const QString& text, TextStyle style, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(textStyleFont(style, parent ? parent->font() : label->font()));
    setForeground(label, colour);
    return label;
}

void setForeground(QWidget* widget, const QColor& colour)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    // Both roles are set because widgets differ in which one they draw text with.
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

DecorativeSymbol* makeSymbol(const QString& name, DecorativeSymbol::Colour colour, int size, QWidget* parent)
{
    auto* symbol = new DecorativeSymbol(name, size, parent);
    symbol->setColour(std::move(colour));
    return symbol;
}

DecorativeSymbol::Colour fixedColour(const QColor& colour)
{
    return [colour](const QPalette&) { return colour; };
}

void useSecondaryColour(QWidget* widget)
{
    // Computed once from the present palette and written back to it, so a second call would fade
    // the faded colour again.
    setForeground(widget, theme::secondary(widget->palette()));
}

} // namespace belvane
