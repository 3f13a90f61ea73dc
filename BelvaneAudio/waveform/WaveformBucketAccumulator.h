#pragma once

#include "BelvaneAudio/media/PlanarFloatBuffer.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <cstdint>
#include <vector>

namespace belvane {

// The running sums of one stretch of an analysis: whole buckets of
// `bucketSize` frames become samples (peak over every channel, RMS over every
// value of every channel), a bucket may span chunks. The sums of a bucket
// depend on where chunks cut it, so two readings of the same frames give the
// same samples only when they cut chunks at the same frames.
struct WaveformBucketAccumulator {
    std::int64_t bucketSize = 1;
    std::vector<WaveformSample> samples;
    std::int64_t framesTaken = 0;
    float peak = 0;
    double sumOfSquares = 0;
    std::int64_t valuesTaken = 0;

    // The first `frames` frames of `buffer`.
    void fold(const audio::PlanarFloatBuffer& buffer, std::int64_t frames);
    // An unfinished bucket becomes a last sample over the values it holds.
    void flush();

private:
    void emitBucket();
};

} // namespace belvane
