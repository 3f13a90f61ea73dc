/*
 * Lets a widget override what it tells assistive technology, with the overrides kept as dynamic
 * properties on the widget itself. The setters write the properties, and a factory registered with
 * QAccessible builds an interface for widgets that carry a role property. That interface reads the
 * other properties again at each query, so later changes need no new interface. Changes of value
 * or visibility are also announced by events while accessibility is active.
 */
#include "BelvaneApp/presentation/AccessibleOverride.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace belvane {

namespace {

constexpr char roleProperty[] = "belvane.accessibleRole";
constexpr char combinesProperty[] = "belvane.accessibleCombines";
constexpr char valueProperty[] = "belvane.accessibleValue";
constexpr char hiddenProperty[] = "belvane.accessibleHidden";

class OverriddenAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    OverriddenAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only sliders get the value interface, which is why the value methods below use slider()
        // without a null check.
        if (type == QAccessible::ValueInterface && slider())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // The flag can only add invisibility; a widget Qt already reports as invisible stays so
        // when the property is false.
        if (widget()->property(hiddenProperty).toBool())
            state.invisible = true;
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        const QVariant value = widget()->property(valueProperty);
        // Validity separates a value that was never set from an empty one, so an empty text set on
        // purpose is still returned.
        if (t == QAccessible::Value && value.isValid())
            return value.toString();
        return QAccessibleWidget::text(t);
    }

    // The three child queries must agree: a combining widget has 0 children, returns null for each
    // index and finds no child (-1).
    int childCount() const override { return combines() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override
    {
        return combines() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return combines() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    bool combines() const { return widget()->property(combinesProperty).toBool(); }
    QAbstractSlider* slider() const { return qobject_cast<QAbstractSlider*>(widget()); }
};

QAccessibleInterface* overrideFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // Null for widgets without a role lets Qt go on to its other ways of making an interface.
    const QVariant role = object->property(roleProperty);
    if (!role.isValid())
        return nullptr;
    // The role is fixed here for the life of the interface, while combining is looked up at each
    // query.
    return new OverriddenAccessible(static_cast<QWidget*>(object), static_cast<QAccessible::Role>(role.toInt()));
}

} // namespace

void setAccessibleOverride(QWidget* widget, AccessibleOverride override)
{
    // Removing first keeps the factory listed once however many widgets ask.
    QAccessible::removeFactory(overrideFactory);
    QAccessible::installFactory(overrideFactory);
    widget->setProperty(roleProperty, static_cast<int>(override.role));
    widget->setProperty(combinesProperty, override.combinesChildren);
}

void setAccessibleValueText(QWidget* widget, const QString& value)
{
    // An unset property also converts to an empty string, so the validity test lets a first empty
    // value through.
    if (widget->property(valueProperty).toString() == value && widget->property(valueProperty).isValid())
        return;
    widget->setProperty(valueProperty, value);
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

void setAccessibleHidden(QWidget* widget, bool hidden)
{
    if (widget->property(hiddenProperty).toBool() == hidden)
        return;
    widget->setProperty(hiddenProperty, hidden);
    if (!QAccessible::isActive())
        return;
    QAccessible::State changed;
    // The event's state marks which flags changed, not their new values, so this is set for
    // showing as well as hiding.
    changed.invisible = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace belvane
