#pragma once

class QWidget;

namespace belvane {

// Scrolls the nearest scroll area around `widget` until the widget shows
// whole (its top first when it is taller than the area), on a later turn,
// once the layouts have given it its new place.
void scrollIntoView(QWidget* widget);

} // namespace belvane
