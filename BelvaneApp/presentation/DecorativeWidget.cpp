#include "BelvaneApp/presentation/DecorativeWidget.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace belvane {

namespace {

class DecorativeAccessible final : public QAccessibleWidget {
public:
    explicit DecorativeAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Graphic)
    {
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
};

QAccessibleInterface* decorativeFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("belvane::DecorativeWidget") || !object || !object->isWidgetType())
        return nullptr;
    return new DecorativeAccessible(static_cast<QWidget*>(object));
}

void installDecorativeAccessibility()
{
    // Qt keeps one factory list per process; ours goes in once.
    static const bool installed = [] {
        QAccessible::installFactory(&decorativeFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace

DecorativeWidget::DecorativeWidget(QWidget* parent)
    : QWidget(parent)
{
    installDecorativeAccessibility();
    setFocusPolicy(Qt::NoFocus);
}

} // namespace belvane
