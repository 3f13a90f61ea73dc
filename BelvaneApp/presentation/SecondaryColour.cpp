/*
 * Computes the colour from the widget's palette at the time of the call and stores it there.
 */
#include "BelvaneApp/presentation/SecondaryColour.h"
#include "BelvaneApp/presentation/StyledLabel.h"

#include "BelvaneApp/presentation/ThemeColors.h"

#include <QWidget>

namespace belvane {

void useSecondaryColour(QWidget* widget)
{
    setForeground(widget, theme::secondary(widget->palette()));
}

} // namespace belvane
