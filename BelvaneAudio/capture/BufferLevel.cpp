/*
 * Measures the peak and RMS of a run of samples in one pass and limits both to 1.
 */
#include "BelvaneAudio/capture/BufferLevel.h"

#include <cmath>

namespace belvane::audio {

namespace {

float atMostOne(float value)
{
    return value > 1.0F ? 1.0F : value; // a NaN compares false and stays
}

} // namespace

BufferLevel levelOf(const float* samples, std::size_t count) noexcept
{
    if (count == 0 || !samples)
        return {};
    float peak = 0;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(samples[i]);
        if (magnitude > peak)
            peak = magnitude;
        sum += static_cast<double>(samples[i]) * samples[i];
    }
    // Samples 0.5 and -2 give a peak of 2 and an RMS of sqrt(4.25 / 2), about 1.46; both are
    // returned as 1.
    const auto rms = static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
    return {atMostOne(peak), atMostOne(rms)};
}

} // namespace belvane::audio
