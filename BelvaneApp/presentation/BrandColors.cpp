/*
 * Builds each fixed colour once, on the first call, and returns a copy, so callers cannot alter
 * the shared value.
 */
#include "BelvaneApp/presentation/BrandColors.h"

namespace belvane {

QColor BrandColors::accent()
{
    static const QColor colour = QColor::fromRgb(0xE0, 0x4F, 0x5F);
    return colour;
}

QColor BrandColors::waveformRMS()
{
    static const QColor colour = QColor::fromRgbF(0.16f, 0.78f, 0.93f);
    return colour;
}

QColor BrandColors::waveformPeak()
{
    static const QColor colour = QColor::fromRgbF(0.31f, 0.38f, 0.94f);
    return colour;
}

} // namespace belvane
