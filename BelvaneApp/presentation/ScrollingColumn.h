#pragma once

class QScrollArea;
class QWidget;

namespace belvane {

// A column that scrolls up and down: no frame, never sideways, its content as
// wide as the view. The area itself is no Tab stop (it has nothing to show for
// the focus); its controls are, and Tab scrolls the focused one into view.
void makeScrollingColumn(QScrollArea* area);

// Scrolls the nearest scroll area around `widget` until the widget shows
// whole (its top first when it is taller than the area), on a later turn,
// once the layouts have given it its new place.
void scrollIntoView(QWidget* widget);

} // namespace belvane
