#pragma once

#include "BelvaneAudio/capture/PCMBufferPool.h"
#include "BelvaneAudio/capture/SingleProducerRing.h"
#include "BelvaneCore/concurrency/StreamBuffering.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <semaphore>

namespace belvane::audio {

// The hand-over from the tap to the writer: a stream that keeps the oldest 64
// boxes and refuses newer ones, built without allocation or Qt so the audio
// thread may offer to it (AsyncStream would allocate and post events). One
// producer (the tap), one consumer (the writer).
class PCMBufferRing {
public:
    static constexpr std::size_t kCapacity = 64;

    // enqueued, dropped (full: the box stays the caller's) or terminated.
    YieldResult offer(PCMBufferBox* box)
    {
        if (m_ended.load(std::memory_order_acquire))
            return YieldResult::terminated;
        PCMBufferBox** slot = m_ring.writable();
        if (!slot)
            return YieldResult::dropped;
        *slot = box;
        m_ring.publish();
        m_signal.release();
        return YieldResult::enqueued;
    }

    // Ends the ring; the boxes already in it can still be taken. Any thread.
    void finish()
    {
        if (!m_ended.exchange(true, std::memory_order_acq_rel))
            m_signal.release();
    }

    bool isFinished() const { return m_ended.load(std::memory_order_acquire); }

    // Waits up to `timeout` for a box; null when none came or the ring has
    // ended and is empty.
    PCMBufferBox* take(std::chrono::milliseconds timeout)
    {
        if (PCMBufferBox* box = pop())
            return box;
        if (!m_signal.try_acquire_for(timeout))
            return nullptr;
        return pop();
    }

    bool isDrained() const
    {
        return isFinished() && m_ring.isEmpty();
    }

private:
    PCMBufferBox* pop()
    {
        PCMBufferBox* const* slot = m_ring.readable();
        if (!slot)
            return nullptr;
        PCMBufferBox* box = *slot;
        m_ring.consume();
        return box;
    }

    SingleProducerRing<PCMBufferBox*> m_ring{kCapacity};
    std::atomic<bool> m_ended = false;
    std::counting_semaphore<> m_signal{0};
};

} // namespace belvane::audio
