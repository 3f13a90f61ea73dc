#pragma once

#include <QColor>
#include <QPalette>

namespace belvane::theme {

// The system's colours, taken from the widget's palette so the views follow
// the desktop's light or dark theme.

// Selection tint, lines, handles, playhead, focus ring.
QColor accent(const QPalette& palette);
// Texts and lines of lesser weight (subtitles, grid, placeholder).
QColor secondary(const QPalette& palette);
// Notes below controls.
QColor tertiary(const QPalette& palette);
// Hairlines between areas.
QColor separator(const QPalette& palette);
// Backgrounds of text areas, the overview strip and small capsules.
QColor controlBackground(const QPalette& palette);
// The window's own background.
QColor windowBackground(const QPalette& palette);
// Cards that lie on the window background.
QColor cardFill(const QPalette& palette);
// Primary text and the viewport frame.
QColor primary(const QPalette& palette);
// The colour of recording and of the stop tint.
QColor recordRed();
// `colour` at `opacity` (0 to 1).
QColor withOpacity(QColor colour, double opacity);

} // namespace belvane::theme
