#pragma once

#include <cstdint>
#include <vector>

namespace belvane::audio {

// Deinterleaved 32-bit float frames, one array per channel, of a fixed
// capacity; frameLength() says how many frames the last read delivered.
class PlanarFloatBuffer {
public:
    PlanarFloatBuffer() = default;
    // Throws PlatformError (ENOMEM) when the arrays cannot be allocated.
    PlanarFloatBuffer(int channelCount, std::int64_t frameCapacity);

    int channelCount() const { return static_cast<int>(m_channels.size()); }
    std::int64_t frameCapacity() const { return m_capacity; }
    std::int64_t frameLength() const { return m_frameLength; }
    // Clamped to 0...frameCapacity().
    void setFrameLength(std::int64_t frames);

    float* channel(int index) { return m_channels[static_cast<std::size_t>(index)].data(); }
    const float* channel(int index) const { return m_channels[static_cast<std::size_t>(index)].data(); }

private:
    std::vector<std::vector<float>> m_channels;
    std::int64_t m_capacity = 0;
    std::int64_t m_frameLength = 0;
};

} // namespace belvane::audio
