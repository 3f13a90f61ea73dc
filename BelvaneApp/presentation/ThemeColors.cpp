/*
 * Maps the views' colours to palette roles, read anew on each call with no state kept. secondary
 * and tertiary are the primary text colour made translucent, so they follow it in both themes;
 * recordRed alone ignores the palette.
 */
#include "BelvaneApp/presentation/ThemeColors.h"

namespace belvane::theme {

QColor withOpacity(QColor colour, double opacity)
{
    // Multiplies the alpha already there: a colour at 0.5 with opacity 0.55 ends at 0.275.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor secondary(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::WindowText), 0.55);
}

QColor tertiary(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::WindowText), 0.3);
}

QColor separator(const QPalette& palette)
{
    return palette.color(QPalette::Mid);
}

QColor controlBackground(const QPalette& palette)
{
    return palette.color(QPalette::Base);
}

QColor windowBackground(const QPalette& palette)
{
    return palette.color(QPalette::Window);
}

QColor cardFill(const QPalette& palette)
{
    return palette.color(QPalette::AlternateBase);
}

QColor primary(const QPalette& palette)
{
    return palette.color(QPalette::WindowText);
}

QColor recordRed()
{
    return QColor(255, 59, 48);
}

} // namespace belvane::theme
