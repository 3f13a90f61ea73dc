#pragma once

#include "BelvaneApp/presentation/AccessibilitySettings.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QFrame>
#include <QPointer>

#include <optional>

class QBoxLayout;
class QFrame;
class QHBoxLayout;
class QVBoxLayout;

namespace belvane {

class BoundaryPicker;
class DurationPresets;
class EditorViewModel;
class FirstFitContainer;
class SelectionLimitBadge;
class TimeValueField;

// Where the window places the timeline controls: in the compact layout
// (a wide row when it fits, else a narrow stack) or in the side inspector
// (a column with the length ring).
enum class TimelineControlsLayout { adaptive, inspector };

// The selection inspector: start, end and length typed with their checks,
// the quick lengths, the boundary the arrow keys move, and the 30-second
// badge, on a rounded frame. It shows nothing while there is no selection or
// a recording runs. Every edit goes through the view model with its undo name;
// leaving a field without changing its value edits nothing.
class TimelineControlsView : public QFrame {
    Q_OBJECT
public:
    enum class Arrangement { inspector, wideRow, narrowStack };

    TimelineControlsView(EditorViewModel* model, TimelineControlsLayout layout, AccessibilitySettings settings = {},
                         QWidget* parent = nullptr);

    Arrangement arrangement() const;
    void setAccessibilitySettings(AccessibilitySettings settings);

    void changeStart(double start);
    void changeEnd(double end);
    void changeDuration(double duration);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildInspector();
    void buildAdaptive();
    QSize wideRowSize() const;
    void placeAdaptiveControls(bool wide);
    void refresh();
    void applyChecks(const TimeSelection& selection);
    void moveBoundary(SelectionBoundary boundary, double time);

    QPointer<EditorViewModel> m_model;
    AccessibilitySettings m_settings;
    TimeValueField* m_start = nullptr;
    TimeValueField* m_end = nullptr;
    TimeValueField* m_duration = nullptr;
    DurationPresets* m_presets = nullptr;
    BoundaryPicker* m_picker = nullptr;
    SelectionLimitBadge* m_badge = nullptr;
    QFrame* m_divider = nullptr;
    FirstFitContainer* m_fit = nullptr;
    QHBoxLayout* m_wideRow = nullptr;
    QHBoxLayout* m_fieldsRow = nullptr;
    QHBoxLayout* m_pickerRow = nullptr;
    QVBoxLayout* m_narrowStack = nullptr;
    // The selection the fields last showed.
    std::optional<TimeSelection> m_shownSelection;
};

} // namespace belvane
