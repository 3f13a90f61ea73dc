#pragma once

#include <QFont>

class QWidget;

namespace belvane {

// The text styles of the views, relative to the application's font.
enum class TextStyle {
    title,          // a screen's or dialog's title: about 1.3 times, semibold
    sectionTitle,   // a section's heading: about 1.15 times, semibold
    headline,       // bold
    body,
    note,           // explanations beside a control: a little smaller
    caption,        // about 0.85 times
    smallCaption,   // ruler digits and hints: about 0.8 times
    monospacedNote, // the fixed font at note size, for digits that must not jump
};

QFont textStyleFont(TextStyle style, const QFont& base);
// Sets the widget's font to the style, from the application's font.
void applyTextStyle(QWidget* widget, TextStyle style);

} // namespace belvane
