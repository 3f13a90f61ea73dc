#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace belvane::test {

// Every frame of an audio file as interleaved floats; frames, when given,
// receives the file's length in frames.
std::vector<float> readInterleaved(const QString& path, std::int64_t* frames = nullptr);

// The largest change of any channel from one frame to the next. A steady
// tone moves by little; a missing stretch of it jumps.
float largestFrameStep(const std::vector<float>& interleaved, std::size_t channelCount);

} // namespace belvane::test
