/*
 * Carries each captured piece from the audio thread to the writer: a box is checked out of the
 * pool, filled and offered to the ring, and a box the ring did not take goes straight back to the
 * pool. The first loss of any kind latches lossSeen, after which pieces are only counted.
 */
#include "BelvaneAudio/capture/MicrophoneTap.h"

#include <cstring>

namespace belvane::audio {

bool copyPCMBuffer(const float* samples, std::int64_t frames, int channelCount, PCMBufferBox& box) noexcept
{
    if (box.frameCapacity < frames)
        return false;
    box.frameLength = frames;
    if (box.channelCount != channelCount || !samples)
        return false;
    // Capacity is measured in frames, so it bounds this copy only because the channel counts
    // match: 512 stereo frames are 1024 floats.
    std::memcpy(box.samples.data(), samples, static_cast<std::size_t>(frames * channelCount) * sizeof(float));
    return true;
}

BufferLevel bufferLevel(const PCMBufferBox& box, std::int64_t frames) noexcept
{
    if (frames <= 0 || box.channelCount <= 0)
        return {};
    return levelOf(box.samples.data(), static_cast<std::size_t>(frames * box.channelCount));
}

namespace {

void drop(TapContext& tap) noexcept
{
    tap.lossSeen = true;
    tap.diagnostics.countDropped();
}

} // namespace

void tapBuffer(TapContext& tap, const float* samples, std::int64_t frames) noexcept
{
    tap.diagnostics.countCallback();
    if (tap.lossSeen) {
        tap.diagnostics.countDropped();
        return;
    }
    PCMBufferBox* box = tap.pool->checkout();
    if (!box) {
        drop(tap);
        return;
    }
    if (!copyPCMBuffer(samples, frames, tap.channelCount, *box)) {
        tap.pool->recycle(box);
        // Set here and not through drop(), so the piece counts as a copy failure without also
        // counting as dropped.
        tap.lossSeen = true;
        tap.diagnostics.countCopyFailure();
        return;
    }
    switch (tap.ring.offer(box)) {
    case YieldResult::enqueued:
        tap.diagnostics.countEnqueued();
        return;
    case YieldResult::dropped:
        tap.pool->recycle(box);
        drop(tap);
        return;
    // The hand-over has ended, which is no loss: the piece counts as neither enqueued nor dropped.
    case YieldResult::terminated:
        tap.pool->recycle(box);
        return;
    }
}

void tapHole(TapContext& tap) noexcept
{
    tap.diagnostics.countCallback();
    drop(tap);
}

} // namespace belvane::audio
