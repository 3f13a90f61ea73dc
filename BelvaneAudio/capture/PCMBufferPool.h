#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace belvane::audio {

// One pooled buffer of interleaved 32-bit float frames. It travels from the
// pool to the tap, through the hand-over ring to the writer and back, without
// being copied; exactly one of them holds it at a time.
struct PCMBufferBox {
    PCMBufferBox(int channelCount, std::int64_t frameCapacity);

    int channelCount = 0;
    std::int64_t frameCapacity = 0;
    std::int64_t frameLength = 0;
    std::vector<float> samples; // frameCapacity * channelCount, never resized
};

// The buffers of one recording, all made before capture starts; used as a
// stack (the box recycled last is handed out first). checkout() and recycle()
// take only the pool's lock and never allocate, so the tap may call them.
class PCMBufferPool {
public:
    // Throws std::bad_alloc when the buffers cannot be made.
    PCMBufferPool(int channelCount, std::int64_t frameCapacity, int count);
    PCMBufferPool(const PCMBufferPool&) = delete;
    PCMBufferPool& operator=(const PCMBufferPool&) = delete;

    // Null when every box is out.
    PCMBufferBox* checkout();
    // Sets the box's frame length to 0 and puts it back.
    void recycle(PCMBufferBox* box);

private:
    std::vector<std::unique_ptr<PCMBufferBox>> m_boxes; // owns them; fixed after construction
    std::mutex m_lock;
    std::vector<PCMBufferBox*> m_available; // capacity for every box, so pushes never allocate
};

} // namespace belvane::audio
