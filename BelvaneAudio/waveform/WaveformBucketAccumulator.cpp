/*
 * Reduces planar float audio to one peak and one RMS value per bucket of frames. fold() cuts a
 * chunk at bucket borders and carries an unfinished bucket over to the next call; flush() must
 * follow the last chunk to turn the remainder into a sample.
 */
#include "BelvaneAudio/waveform/WaveformBucketAccumulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace belvane {

namespace {

// Four float lanes (GCC vector extension), the width every x86-64 and ARM64
// target has in registers; two of each accumulator give eight lanes in flight.
using Lanes = float __attribute__((vector_size(16)));
using LaneBits = std::uint32_t __attribute__((vector_size(16)));
constexpr std::int64_t kLaneCount = 4;

Lanes load(const float* x)
{
    // Copying the bytes lets x start at any float, without the alignment a vector access would
    // need.
    Lanes v;
    std::memcpy(&v, x, sizeof v);
    return v;
}

Lanes magnitude(Lanes v)
{
    LaneBits bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Clearing the sign bit of each lane gives the absolute value without a branch.
    bits &= 0x7fffffffu;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Largest magnitude (a NaN is skipped) and sum of squares of n floats.
void reduce(const float* x, std::int64_t n, float& maximum, float& squares)
{
    Lanes m0 = {};
    Lanes m1 = {};
    Lanes q0 = {};
    Lanes q1 = {};
    std::int64_t i = 0;
    // For n = 21, two rounds take 16 values and the scalar loop below takes the other 5.
    for (; i + 2 * kLaneCount <= n; i += 2 * kLaneCount) {
        const Lanes v0 = load(x + i);
        const Lanes v1 = load(x + i + kLaneCount);
        const Lanes a0 = magnitude(v0);
        const Lanes a1 = magnitude(v1);
        // A comparison with NaN is false, so such a lane keeps its earlier maximum.
        m0 = a0 > m0 ? a0 : m0;
        m1 = a1 > m1 ? a1 : m1;
        q0 += v0 * v0;
        q1 += v1 * v1;
    }
    m0 = m1 > m0 ? m1 : m0;
    q0 += q1;
    float mx = 0;
    float sq = 0;
    for (std::int64_t l = 0; l < kLaneCount; ++l) {
        mx = m0[l] > mx ? m0[l] : mx;
        sq += q0[l];
    }
    for (; i < n; ++i) {
        const float a = std::fabs(x[i]);
        mx = a > mx ? a : mx;
        sq += x[i] * x[i];
    }
    maximum = mx;
    squares = sq;
}

} // namespace

void WaveformBucketAccumulator::emitBucket()
{
    // Divides by the values taken, so callers must ensure there is at least one.
    samples.emplace_back(peak, static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(valuesTaken))));
    framesTaken = 0;
    peak = 0;
    sumOfSquares = 0;
    valuesTaken = 0;
}

void WaveformBucketAccumulator::fold(const audio::PlanarFloatBuffer& buffer, std::int64_t frames)
{
    const int channels = buffer.channelCount();
    for (std::int64_t o = 0; o < frames;) {
        // With buckets of 334 frames, a chunk of 1024 is cut into 334, 334, 334 and 22; the next
        // chunk first supplies the missing 312.
        const std::int64_t n = std::min(bucketSize - framesTaken, frames - o);
        for (int c = 0; c < channels; ++c) {
            float m = 0;
            float q = 0;
            reduce(buffer.channel(c) + o, n, m, q);
            if (peak <= m)
                peak = m;
            sumOfSquares += static_cast<double>(q);
        }
        framesTaken += n;
        valuesTaken += n * channels;
        o += n;
        if (framesTaken == bucketSize && valuesTaken > 0)
            emitBucket();
    }
}

void WaveformBucketAccumulator::flush()
{
    // The shorter bucket is averaged over its own values, not over a full bucket's. A second call
    // adds nothing.
    if (framesTaken > 0 && valuesTaken > 0)
        emitBucket();
}

} // namespace belvane
