#pragma once

#include <algorithm>

namespace belvane::audio {

// The linear fade of a selection of `length` seconds at `t` seconds after its
// start: rising over fadeIn from the start, falling over fadeOut to the end,
// each cut to half the selection. A fade that is zero, negative or not a number
// gives no ramp. Export and preview use the same rule so they sound alike.
inline float fadeGain(double t, double length, double fadeIn, double fadeOut)
{
    const double half = length * 0.5;
    const double in = fadeIn > 0 ? std::min(half, fadeIn) : 0;
    const double out = fadeOut > 0 ? std::min(half, fadeOut) : 0;
    double gain = 1;
    if (in > 0)
        gain = std::min(gain, t / in);
    if (out > 0)
        gain = std::min(gain, (length - t) / out);
    return static_cast<float>(std::clamp(gain, 0.0, 1.0));
}

} // namespace belvane::audio
