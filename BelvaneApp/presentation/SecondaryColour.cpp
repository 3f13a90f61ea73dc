#include "BelvaneApp/presentation/SecondaryColour.h"

#include "BelvaneApp/presentation/ThemeColors.h"

#include <QWidget>

namespace belvane {

void useSecondaryColour(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, theme::secondary(palette));
    palette.setColor(QPalette::Text, theme::secondary(palette));
    widget->setPalette(palette);
}

} // namespace belvane
