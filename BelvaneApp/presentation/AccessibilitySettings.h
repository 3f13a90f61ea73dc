#pragma once

namespace belvane {

// The system's accessibility preferences the panels follow. Linux desktops
// offer no reduced-transparency setting, and Qt 6.4 reports no contrast
// preference, so both stay off unless a test sets them.
struct AccessibilitySettings {
    bool reduceTransparency = false;
    bool increasedContrast = false;
    bool operator==(const AccessibilitySettings&) const = default;
};

} // namespace belvane
