/*
 * Builds all boxes up front and lends them out as raw pointers under a lock, while m_boxes keeps
 * ownership throughout. An empty pool answers with null instead of waiting or growing.
 */
#include "BelvaneAudio/capture/PCMBufferPool.h"

namespace belvane::audio {

PCMBufferBox::PCMBufferBox(int channelCount, std::int64_t frameCapacity)
    : channelCount(channelCount)
    , frameCapacity(frameCapacity)
    , samples(static_cast<std::size_t>(frameCapacity * channelCount))
{
}

PCMBufferPool::PCMBufferPool(int channelCount, std::int64_t frameCapacity, int count)
{
    m_boxes.reserve(static_cast<std::size_t>(count));
    m_available.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        m_boxes.push_back(std::make_unique<PCMBufferBox>(channelCount, frameCapacity));
        m_available.push_back(m_boxes.back().get());
    }
}

PCMBufferBox* PCMBufferPool::checkout()
{
    std::scoped_lock lock(m_lock);
    if (m_available.empty())
        return nullptr;
    PCMBufferBox* box = m_available.back();
    m_available.pop_back();
    return box;
}

void PCMBufferPool::recycle(PCMBufferBox* box)
{
    // Done before taking the lock: the caller still holds the box alone until it is pushed back.
    box->frameLength = 0;
    std::scoped_lock lock(m_lock);
    m_available.push_back(box);
}

} // namespace belvane::audio
