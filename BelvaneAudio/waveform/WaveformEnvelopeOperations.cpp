/*
 * Reduces a waveform to fewer samples and cuts time ranges out of it. The range function turns
 * seconds into sample positions, copies the covered samples into a temporary envelope and passes
 * that through the reduction, so both share one grouping rule. The envelope passed in is left
 * unchanged.
 */
#include "BelvaneAudio/waveform/WaveformEnvelopeOperations.h"

#include <algorithm>
#include <cmath>

namespace belvane::audio {

WaveformEnvelope downsampled(const WaveformEnvelope& envelope, std::int64_t maximumSampleCount)
{
    const auto& samples = envelope.samples();
    const auto count = static_cast<std::int64_t>(samples.size());
    if (maximumSampleCount <= 0)
        return WaveformEnvelope::empty();
    // An empty envelope also leaves here, so below this point the count exceeds the maximum and
    // the ratio is above 1.
    if (maximumSampleCount >= count)
        return envelope;
    const double ratio = static_cast<double>(count) / static_cast<double>(maximumSampleCount);
    std::vector<WaveformSample> reduced;
    reduced.reserve(static_cast<std::size_t>(maximumSampleCount));
    for (std::int64_t i = 0; i < maximumSampleCount; ++i) {
        // The start rounds down and the end rounds up, so no sample is skipped. 10 samples reduced
        // to 4 give a ratio of 2.5 and the groups [0,3), [2,5), [5,8) and [7,10); samples 2 and 7
        // count twice.
        const std::int64_t lo = std::min(static_cast<std::int64_t>(std::floor(static_cast<double>(i) * ratio)), count - 1);
        const std::int64_t hi = std::min(
            count, std::max(static_cast<std::int64_t>(std::ceil(static_cast<double>(i + 1) * ratio)), lo + 1));
        float peak = 0;
        double squares = 0;
        for (std::int64_t k = lo; k < hi; ++k) {
            const WaveformSample& s = samples[static_cast<std::size_t>(k)];
            if (s.peak() > peak)
                peak = s.peak();
            const float rms = s.rms();
            squares += static_cast<double>(rms * rms);
        }
        reduced.emplace_back(peak, static_cast<float>(std::sqrt(squares / static_cast<double>(hi - lo))));
    }
    return WaveformEnvelope(std::move(reduced), envelope.duration(), envelope.sampleRate(), envelope.sourceFrameCount());
}

std::vector<WaveformSample> samplesInSourceTimeRange(const WaveformEnvelope& envelope, double lower, double upper,
                                                     std::int64_t maximumSampleCount)
{
    const double duration = envelope.duration();
    const auto count = static_cast<std::int64_t>(envelope.samples().size());
    if (!(duration > 0) || count == 0 || maximumSampleCount <= 0)
        return {};
    double a = 0;
    double b = 0;
    if (lower >= 0) {
        a = std::min(lower, duration);
        b = std::max(upper, a);
    } else {
        b = std::max(upper, 0.0);
    }
    b = std::min(duration, b);
    // Rounds outward to whole samples: with 100 samples over 10 s, the range 2.55 to 3.01 s gives
    // first 25 and last 31, so six samples.
    const auto first = static_cast<std::int64_t>(std::floor(a / duration * static_cast<double>(count)));
    const auto last = static_cast<std::int64_t>(std::ceil(b / duration * static_cast<double>(count)));
    const std::int64_t startIndex = std::min(count, first);
    const std::int64_t endIndex = std::min(count, std::max(last, startIndex));
    // Reached when the range starts at or past the end, or is empty on a sample border.
    if (first >= endIndex)
        return {};
    std::vector<WaveformSample> cut(envelope.samples().begin() + startIndex, envelope.samples().begin() + endIndex);
    const auto frames = static_cast<std::int64_t>((b - a) / duration * static_cast<double>(envelope.sourceFrameCount()));
    const WaveformEnvelope part(std::move(cut), b - a, envelope.sampleRate(), frames);
    return downsampled(part, maximumSampleCount).samples();
}

} // namespace belvane::audio
