/*
 * Picks the views' colours from palette roles and measures contrast between two colours. The
 * lesser text colours are the window text made more transparent, so they follow a light or dark
 * palette, while recordRed is the same in both.
 */
#include "BelvaneApp/presentation/ThemeColors.h"

#include <algorithm>
#include <cmath>

namespace belvane::theme {

namespace {

double linear(double channel)
{
    // Undoes the sRGB encoding, since luminance weights apply to linear light; near black the
    // curve is a straight line.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    const double a = relativeLuminance(first) + 0.05;
    const double b = relativeLuminance(second) + 0.05;
    // Larger over smaller, so the argument order does not matter: white on black gives 1.05 / 0.05
    // = 21. Alpha is ignored.
    return std::max(a, b) / std::min(a, b);
}

QColor withOpacity(QColor colour, double opacity)
{
    // Multiplies the existing alpha: 0.5 at opacity 0.55 becomes 0.275.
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
