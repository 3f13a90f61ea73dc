#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

namespace belvane::audio {

// Slots handed from one producer thread to one consumer thread, in order,
// without a lock or an allocation once made: the audio thread may produce.
// The producer fills writable() and publishes it; the consumer reads
// readable() and consumes it, which gives the slot back.
template <class T>
class SingleProducerRing {
public:
    explicit SingleProducerRing(std::size_t capacity = 0) : m_slots(capacity) {}
    SingleProducerRing(const SingleProducerRing&) = delete;
    SingleProducerRing& operator=(const SingleProducerRing&) = delete;

    // The slots themselves, to size and prepare before the first use.
    std::vector<T>& storage() { return m_slots; }
    std::size_t capacity() const { return m_slots.size(); }

    // Producer: the next slot to fill, or null when every slot is taken.
    T* writable()
    {
        const std::size_t written = m_written.load(std::memory_order_relaxed);
        if (m_slots.empty() || written - m_read.load(std::memory_order_acquire) >= m_slots.size())
            return nullptr;
        return &m_slots[written % m_slots.size()];
    }
    // Producer: hands the slot from writable() over.
    void publish() { m_written.store(m_written.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // How many slots were ever published (exact on the producer's thread).
    std::size_t published() const { return m_written.load(std::memory_order_acquire); }

    // Consumer: the oldest published slot, or null when there is none.
    T* readable()
    {
        const std::size_t read = m_read.load(std::memory_order_relaxed);
        if (read == m_written.load(std::memory_order_acquire))
            return nullptr;
        return &m_slots[read % m_slots.size()];
    }
    // Consumer: gives the slot from readable() back.
    void consume() { m_read.store(m_read.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // How many slots were ever consumed (exact on the consumer's thread).
    std::size_t consumed() const { return m_read.load(std::memory_order_acquire); }

    bool isEmpty() const { return m_read.load(std::memory_order_acquire) == m_written.load(std::memory_order_acquire); }

private:
    std::vector<T> m_slots;
    std::atomic<std::size_t> m_written = 0;
    std::atomic<std::size_t> m_read = 0;
};

} // namespace belvane::audio
