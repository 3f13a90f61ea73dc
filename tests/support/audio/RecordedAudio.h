#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace belvane::test {

// Every frame of an audio file as interleaved floats; frames, when given,
// receives the file's length in frames.
std::vector<float> readInterleaved(const QString& path, std::int64_t* frames = nullptr);

} // namespace belvane::test
