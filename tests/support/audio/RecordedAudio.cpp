/*
 * Decodes an audio file into one interleaved sample list and measures the largest jump between
 * neighbouring frames in such a list.
 */
#include "tests/support/audio/RecordedAudio.h"

#include "BelvaneAudio/media/AudioFileReader.h"

#include <algorithm>
#include <cmath>

namespace belvane::test {

std::vector<float> readInterleaved(const QString& path, std::int64_t* frames)
{
    audio::AudioFileReader reader(path);
    // This is the length the reader states before decoding, not a count of the samples returned.
    if (frames)
        *frames = reader.length();
    audio::PlanarFloatBuffer buffer(reader.channelCount(), 4096);
    std::vector<float> samples;
    while (reader.read(buffer, 4096) > 0) {
        for (std::int64_t frame = 0; frame < buffer.frameLength(); ++frame) {
            for (int channel = 0; channel < reader.channelCount(); ++channel)
                samples.push_back(buffer.channel(channel)[frame]);
        }
    }
    return samples;
}

float largestFrameStep(const std::vector<float>& interleaved, std::size_t channelCount)
{
    float largest = 0;
    // Compares samples of the same channel: for stereo 0, 0.5, 0.1, 0.4 the result is about 0.1.
    // With fewer than two frames it stays 0.
    for (std::size_t i = channelCount; i < interleaved.size(); ++i)
        largest = std::max(largest, std::abs(interleaved[i] - interleaved[i - channelCount]));
    return largest;
}

} // namespace belvane::test
