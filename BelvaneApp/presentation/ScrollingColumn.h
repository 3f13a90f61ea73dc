#pragma once

class QScrollArea;

namespace belvane {

// A column that scrolls up and down: no frame, never sideways, its content as
// wide as the view. The area itself is no Tab stop (it has nothing to show for
// the focus); its controls are, and Tab scrolls the focused one into view.
void makeScrollingColumn(QScrollArea* area);

} // namespace belvane
