#pragma once

#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <cstdint>
#include <vector>

namespace belvane::audio {

// The envelope reduced to at most `maximumSampleCount` samples: each new sample
// takes the largest peak and the RMS of a group of neighbours (neighbouring
// groups may share one sample). Fewer than 1: the empty envelope.
WaveformEnvelope downsampled(const WaveformEnvelope& envelope, std::int64_t maximumSampleCount);

// The samples that cover the source time range [lower, upper) seconds, reduced
// to at most `maximumSampleCount`.
std::vector<WaveformSample> samplesInSourceTimeRange(const WaveformEnvelope& envelope, double lower, double upper,
                                                     std::int64_t maximumSampleCount);

} // namespace belvane::audio
