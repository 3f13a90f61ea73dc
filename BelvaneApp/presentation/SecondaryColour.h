#pragma once

class QWidget;

namespace belvane {

// Draws the widget's text in the secondary colour of its palette.
void useSecondaryColour(QWidget* widget);

} // namespace belvane
