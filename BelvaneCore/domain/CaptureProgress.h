#pragma once

#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <utility>
#include <vector>

namespace belvane {

// One report of a running capture, stored as given (no clamping). It has no
// equality: reports are shown, never compared.
struct CaptureProgress {
    double elapsed; // seconds recorded so far
    float level;    // live level of the latest audio, as the session measures it
    std::vector<WaveformSample> waveformSamples;

    CaptureProgress(double elapsed, float level, std::vector<WaveformSample> waveformSamples)
        : elapsed(elapsed)
        , level(level)
        , waveformSamples(std::move(waveformSamples))
    {
    }
};

} // namespace belvane
