#pragma once

class QProgressBar;

namespace belvane {

// QProgressBar::setValue repaints at once, and with it every dirty part of the
// window, in the middle of the caller's change; this sets the value so the bar
// is painted with the next update instead.
void setProgressValueDeferred(QProgressBar* bar, int value);

} // namespace belvane
