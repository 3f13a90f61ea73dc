#pragma once

#include <cstddef>

namespace belvane::audio {

struct BufferLevel {
    float peak = 0;
    float rms = 0;
};

// Peak and RMS of `count` samples taken together, each at most 1 (a NaN RMS
// stays); a NaN sample does not change the peak. Zero for no samples. Safe on
// an audio thread: it neither allocates nor throws.
BufferLevel levelOf(const float* samples, std::size_t count) noexcept;

} // namespace belvane::audio
