/*
 * Derives each text style from a base font by scaling its point size and, for headings, setting a
 * weight. applyTextStyle feeds the application's font through the same table.
 */
#include "BelvaneApp/presentation/TextStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

namespace belvane {

namespace {

QFont scaled(QFont font, double factor, int weight = -1)
{
    // A font sized in pixels reports -1 points, so 10 stands in for it.
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    font.setPointSizeF(size * factor);
    if (weight >= 0)
        font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

} // namespace

QFont textStyleFont(TextStyle style, const QFont& base)
{
    switch (style) {
    case TextStyle::title:
        return scaled(base, 1.3, QFont::DemiBold);
    case TextStyle::sectionTitle:
        return scaled(base, 1.15, QFont::DemiBold);
    case TextStyle::headline:
        return scaled(base, 1.0, QFont::Bold);
    case TextStyle::body:
        return base;
    case TextStyle::note:
        return scaled(base, 0.92);
    case TextStyle::caption:
        return scaled(base, 0.85);
    case TextStyle::smallCaption:
        return scaled(base, 0.8);
    case TextStyle::monospacedNote: {
        QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The family comes from the system but the size from the base: 10 points become 9.2.
        fixed.setPointSizeF((base.pointSizeF() > 0 ? base.pointSizeF() : 10.0) * 0.92);
        return fixed;
    }
    }
    return base;
}

void applyTextStyle(QWidget* widget, TextStyle style)
{
    // Starting from the widget's own font would compound: title applied twice would give 1.69
    // times instead of 1.3.
    widget->setFont(textStyleFont(style, QApplication::font()));
}

} // namespace belvane
