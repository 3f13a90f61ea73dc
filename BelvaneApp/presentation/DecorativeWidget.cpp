/*
 * Configures a widget in its constructor as one hidden graphic element that combines its children
 * and takes no focus.
 */
#include "BelvaneApp/presentation/DecorativeWidget.h"

#include "BelvaneApp/presentation/AccessibleOverride.h"

namespace belvane {

DecorativeWidget::DecorativeWidget(QWidget* parent)
    : QWidget(parent)
{
    setAccessibleOverride(this, {QAccessible::Graphic, true});
    setAccessibleHidden(this, true);
    setFocusPolicy(Qt::NoFocus);
}

} // namespace belvane
