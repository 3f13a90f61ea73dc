/*
 * Allocates every channel's array in full at construction, zero-filled and equally long, and keeps
 * the reported frame count within that length.
 */
#include "BelvaneAudio/media/PlanarFloatBuffer.h"

#include "BelvaneAudio/platform/PlatformError.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace belvane::audio {

PlanarFloatBuffer::PlanarFloatBuffer(int channelCount, std::int64_t frameCapacity)
    : m_capacity(std::max<std::int64_t>(0, frameCapacity))
{
    try {
        // Negative counts become 0 before the cast, since -1 as std::size_t would be a huge size.
        // A size beyond the vector's limit throws length_error, not bad_alloc, so both are caught.
        m_channels.resize(static_cast<std::size_t>(std::max(0, channelCount)));
        for (auto& samples : m_channels)
            samples.assign(static_cast<std::size_t>(m_capacity), 0.0f);
    } catch (const std::bad_alloc&) {
        throw PlatformError::fromErrno(ENOMEM);
    } catch (const std::length_error&) {
        throw PlatformError::fromErrno(ENOMEM);
    }
}

void PlanarFloatBuffer::setFrameLength(std::int64_t frames)
{
    m_frameLength = std::clamp<std::int64_t>(frames, 0, m_capacity);
}

} // namespace belvane::audio
