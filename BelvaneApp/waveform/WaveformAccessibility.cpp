/*
 * Makes the painted selection, handles and playhead reachable for screen readers, which would
 * otherwise see a single widget. Each is backed by a WaveformAccessibleElement, a child object of
 * the content view, and the factory at the end wraps view and elements in accessible interfaces on
 * request. The interfaces keep no state: position, value and presence are read from the view's
 * logic at each call, and adjustments go back into that logic. announceWaveformValues() reports
 * the current values to assistive tools.
 */
#include "BelvaneApp/waveform/WaveformAccessibility.h"

#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/waveform/WaveformContentView.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>

#include <array>
#include <vector>

namespace belvane {

namespace {

using Kind = WaveformAccessibleElement::Kind;

const QString& handleHint()
{
    static const QString hint = QStringLiteral(
        "Standardmäßig in Schritten von 0,01 Sekunden verstellbar. Zusätzliche Aktionen ändern um 0,1 oder 1 Sekunde.");
    return hint;
}

struct NamedStep {
    const char* name;
    double step;
};

// The names serve as both the spoken label and the key that doAction() compares, so the two uses
// cannot drift apart.
constexpr std::array<NamedStep, 4> kNamedSteps{{
    {"Um 0,1 Sekunden erhöhen", 0.1},
    {"Um 0,1 Sekunden verringern", -0.1},
    {"Um 1 Sekunde erhöhen", 1.0},
    {"Um 1 Sekunde verringern", -1.0},
}};

constexpr double kFineStep = 0.01;

// Collected afresh on each call, so child counts and indexes shift as a selection appears or goes.
// Only direct children count, which is why elements are parented to the view.
std::vector<WaveformAccessibleElement*> presentElements(WaveformContentView* view)
{
    std::vector<WaveformAccessibleElement*> present;
    for (auto* element : view->findChildren<WaveformAccessibleElement*>(Qt::FindDirectChildrenOnly)) {
        if (element->isPresent())
            present.push_back(element);
    }
    return present;
}

// The content view: its widgets (the placeholder), then the painted elements.
class ContentAccessible final : public QAccessibleWidget {
public:
    explicit ContentAccessible(WaveformContentView* view)
        : QAccessibleWidget(view, QAccessible::Client)
    {
    }

    int childCount() const override
    {
        return QAccessibleWidget::childCount() + static_cast<int>(presentElements(view()).size());
    }

    // Widgets come first, then the present elements: with one widget, index 0 is that widget and
    // index 3 is elements[2]. An index past the end gives null.
    QAccessibleInterface* child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const auto elements = presentElements(view());
        const auto at = static_cast<std::size_t>(index - widgets);
        return at < elements.size() ? QAccessible::queryAccessibleInterface(elements[at]) : nullptr;
    }

    // Must mirror the order used by child(). The elements are plain objects, not widgets, so the
    // base class cannot find them.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto elements = presentElements(view());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (child && child->object() == elements[i])
                return QAccessibleWidget::childCount() + static_cast<int>(i);
        }
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    // The cast holds because the constructor takes nothing but a WaveformContentView.
    WaveformContentView* view() const { return static_cast<WaveformContentView*>(widget()); }
};

// One painted element, with a value and the handles' adjustments.
class ElementAccessible final : public QAccessibleObject,
                                public QAccessibleValueInterface,
                                public QAccessibleActionInterface {
public:
    explicit ElementAccessible(WaveformAccessibleElement* element)
        : QAccessibleObject(element)
    {
    }

    // Decides what a client may use: handles offer a value and actions, the playhead a value only,
    // the selection neither. Inheriting the interfaces alone would not expose them.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface && isSlider())
            return static_cast<QAccessibleValueInterface*>(this);
        if (type == QAccessible::ActionInterface && isHandle())
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(element()->view());
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return isSlider() ? QAccessible::Slider : QAccessible::Grouping; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // A client may still hold this interface after its element has gone.
        state.invisible = !element()->isPresent();
        return state;
    }

    QRect rect() const override
    {
        const WaveformContentView* view = element()->view();
        const auto& logic = view->logic();
        const auto& selection = logic.displayedSelection();
        // Starts from the playhead's strip; the other kinds replace it below once a selection is
        // displayed.
        double left = logic.playheadStripLeft();
        double width = WaveformContentLogic::playheadStripWidth;
        if (selection && kind() != Kind::playhead) {
            const double startX = logic.xOf(selection->start());
            const double endX = logic.xOf(selection->end());
            left = kind() == Kind::selection ? startX
                                             : logic.handleStripLeft(kind() == Kind::startHandle ? startX : endX);
            width = kind() == Kind::selection ? endX - startX : WaveformContentLogic::handleStripWidth;
        }
        // The logic works in content coordinates, so the scroll offset comes off first: content x
        // 500 at offset 300 is x 200 in the view. Only then is it mapped to the screen.
        const QRect local(static_cast<int>(left - view->offset()), 0, static_cast<int>(width), view->height());
        return QRect(view->mapToGlobal(local.topLeft()), local.size());
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return name();
        case QAccessible::Description:
            if (kind() == Kind::selection)
                return QStringLiteral("Ziehen verschiebt die gesamte Auswahl");
            return isHandle() ? handleHint() : QString();
        case QAccessible::Value:
            return valueText();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QVariant currentValue() const override { return boundaryTime(); }
    // A value that does not convert to a number arrives as 0.
    void setCurrentValue(const QVariant& value) override { adjustTo(value.toDouble()); }
    QVariant maximumValue() const override { return range().second; }
    QVariant minimumValue() const override { return range().first; }
    QVariant minimumStepSize() const override { return kFineStep; }

    QStringList actionNames() const override
    {
        QStringList names{increaseAction(), decreaseAction()};
        for (const auto& step : kNamedSteps)
            names << QString::fromUtf8(step.name);
        return names;
    }
    QString localizedActionName(const QString& name) const override { return name; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // The time is read once, before any change, and the step is added to it: a handle at 12.5 s
    // with "Um 0,1 Sekunden verringern" is asked to go to 12.4 s. Unknown names do nothing.
    void doAction(const QString& name) override
    {
        const double time = boundaryTime();
        if (name == increaseAction())
            adjustTo(time + kFineStep);
        else if (name == decreaseAction())
            adjustTo(time - kFineStep);
        for (const auto& step : kNamedSteps) {
            if (name == QString::fromUtf8(step.name))
                adjustTo(time + step.step);
        }
    }

private:
    WaveformAccessibleElement* element() const { return static_cast<WaveformAccessibleElement*>(object()); }
    Kind kind() const { return element()->kind(); }
    bool isHandle() const { return kind() == Kind::startHandle || kind() == Kind::endHandle; }
    // The playhead counts as a slider too, though it is no handle and so has no named steps.
    bool isSlider() const { return kind() != Kind::selection; }
    const WaveformContentLogic& logic() const { return element()->view()->logic(); }

    QString name() const
    {
        switch (kind()) {
        case Kind::selection:
            return QStringLiteral("Auswahl");
        case Kind::startHandle:
            return QStringLiteral("Startpunkt");
        case Kind::endHandle:
            return QStringLiteral("Endpunkt");
        case Kind::playhead:
            return QStringLiteral("Abspielposition");
        }
        return {};
    }

    // The selection has no value interface, so its text carries both ends; the other kinds speak
    // their single time.
    QString valueText() const
    {
        const auto& selection = logic().displayedSelection();
        if (kind() == Kind::selection) {
            if (!selection)
                return {};
            return spokenDuration(selection->start()) + QStringLiteral(" bis ") + spokenDuration(selection->end());
        }
        return spokenDuration(boundaryTime());
    }

    // The time in seconds behind a slider. The playhead has its own; the handles take theirs from
    // the displayed selection and read 0 without one.
    double boundaryTime() const
    {
        const auto& selection = logic().displayedSelection();
        if (kind() == Kind::playhead)
            return logic().playhead();
        if (!selection)
            return 0;
        return kind() == Kind::endHandle ? selection->end() : selection->start();
    }

    // Handles may span the whole file, while the playhead is bounded by the committed selection:
    // with 10 s to 20 s committed, its range is 10 to 20. Without one the range is empty at 0.
    std::pair<double, double> range() const
    {
        if (kind() != Kind::playhead)
            return {0.0, logic().duration()};
        const auto& committed = logic().committedSelection();
        return committed ? std::pair(committed->start(), committed->end()) : std::pair(0.0, 0.0);
    }

    // The one path by which assistive tools change anything, shared by value setting and actions.
    // Presence is checked again because the element may have gone since the client last asked; the
    // selection itself ignores the call.
    void adjustTo(double time)
    {
        if (!element()->isPresent())
            return;
        auto& mutableLogic = element()->view()->logic();
        if (kind() == Kind::playhead)
            mutableLogic.seek(time);
        else if (isHandle())
            mutableLogic.adjustBoundary(kind() == Kind::startHandle ? SelectionBoundary::start : SelectionBoundary::end,
                                        time);
    }
};

// Qt asks this for objects of every class, so null for the others matters: it leaves them to the
// remaining factories. Qt takes over the returned interface.
QAccessibleInterface* waveformAccessibleFactory(const QString&, QObject* object)
{
    if (auto* element = qobject_cast<WaveformAccessibleElement*>(object))
        return new ElementAccessible(element);
    if (auto* view = qobject_cast<WaveformContentView*>(object))
        return new ContentAccessible(view);
    return nullptr;
}

} // namespace

// The view becomes the parent, so it owns the element and the searches among its direct children
// find it.
WaveformAccessibleElement::WaveformAccessibleElement(Kind kind, WaveformContentView* view)
    : QObject(view)
    , m_kind(kind)
    , m_view(view)
{
    switch (kind) {
    case Kind::selection:
        break;
    case Kind::startHandle:
        setObjectName(QStringLiteral("selection.start-handle"));
        break;
    case Kind::endHandle:
        setObjectName(QStringLiteral("selection.end-handle"));
        break;
    case Kind::playhead:
        setObjectName(QStringLiteral("editor.playhead"));
        break;
    }
}

// The playhead depends on the committed selection, the rest on the displayed one, so the two can
// differ in presence.
bool WaveformAccessibleElement::isPresent() const
{
    if (m_kind == Kind::playhead)
        return m_view->logic().committedSelection().has_value();
    return m_view->logic().displayedSelection().has_value();
}

// Sends one value event for each present slider. The selection is passed over because it offers no
// value interface.
void announceWaveformValues(WaveformContentView* view)
{
    // Saves the search and the events when no assistive tool is listening.
    if (!QAccessible::isActive())
        return;
    for (auto* element : view->findChildren<WaveformAccessibleElement*>(Qt::FindDirectChildrenOnly)) {
        QAccessibleInterface* accessible = element->isPresent() ? QAccessible::queryAccessibleInterface(element) : nullptr;
        QAccessibleValueInterface* value = accessible ? accessible->valueInterface() : nullptr;
        if (!value)
            continue;
        // The event can live on the stack, since updateAccessibility() does not take ownership of
        // it.
        QAccessibleValueChangeEvent event(element, value->currentValue());
        QAccessible::updateAccessibility(&event);
    }
}

// Call this before the view is first queried: Qt caches the interface it makes for an object, so a
// generic one created earlier would stay in use.
void installWaveformAccessibility()
{
    // Qt keeps the factory for the process; it is registered once.
    static const bool installed = [] {
        QAccessible::installFactory(waveformAccessibleFactory);
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace belvane
