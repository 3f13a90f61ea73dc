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
// Cards that lie on the window background.
QColor cardFill(const QPalette& palette);
// Primary text and the viewport frame.
QColor primary(const QPalette& palette);
// The colour of recording and of the stop tint.
QColor recordRed();
// How far apart two opaque colours read, as the ratio of their relative
// luminances (1 for equal colours, 21 for black on white; 3 is the least a
// focus ring or a control's edge needs).
double contrastRatio(const QColor& first, const QColor& second);
// `colour` at `opacity` (0 to 1).
QColor withOpacity(QColor colour, double opacity);

} // namespace belvane::theme
