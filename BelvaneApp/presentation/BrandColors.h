#pragma once

#include <QColor>

namespace belvane {

// The three colours of the brand, the same in every palette. The views that
// follow the system's accent use ThemeColors instead.
struct BrandColors {
    // Tint of the prominent buttons and of the length ring.
    static QColor accent();
    // The RMS band of the detail waveform, drawn at opacity 0.28.
    static QColor waveformRMS();
    // The peak band of the detail waveform, drawn at opacity 0.72.
    static QColor waveformPeak();
};

} // namespace belvane
