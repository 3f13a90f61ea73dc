#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace belvane {

// What Qt's own accessible interfaces cannot say about a widget: a value in
// words ("42 Prozent" instead of a number), one element that stands for its
// children, or an element assistive technology should not see at all.
struct AccessibleOverride {
    QAccessible::Role role = QAccessible::Client;
    // Children are left out, so the widget reads as one element.
    bool combinesChildren = false;
};

// Gives `widget` an interface of its own (made on demand by a factory this
// installs). A QAbstractSlider keeps its value interface. Call it first, before
// anything asks for the widget's interface (Qt keeps the first one it made).
void setAccessibleOverride(QWidget* widget, AccessibleOverride override);
// The text read as the widget's value; tells listening tools when it changed.
void setAccessibleValueText(QWidget* widget, const QString& value);
// Hidden elements report themselves invisible.
void setAccessibleHidden(QWidget* widget, bool hidden);

} // namespace belvane
