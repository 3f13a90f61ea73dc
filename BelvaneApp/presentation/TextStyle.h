#pragma once

#include <QFont>

class QWidget;

namespace belvane {

// The text styles of the views, relative to the application's font.
enum class TextStyle {
    title2,    // about 1.3 times, semibold
    title3,    // about 1.15 times, semibold
    headline,  // bold
    body,
    callout,   // a little smaller
    caption,   // about 0.85 times
    caption2,  // about 0.8 times
    monospacedCallout, // the fixed font at callout size, for digits that must not jump
};

QFont textStyleFont(TextStyle style, const QFont& base);
// Sets the widget's font to the style, from the application's font.
void applyTextStyle(QWidget* widget, TextStyle style);

} // namespace belvane
