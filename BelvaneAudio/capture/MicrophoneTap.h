#pragma once

#include "BelvaneAudio/capture/BufferLevel.h"
#include "BelvaneAudio/capture/CaptureDiagnostics.h"
#include "BelvaneAudio/capture/PCMBufferPool.h"
#include "BelvaneAudio/capture/PCMBufferRing.h"

#include <cstdint>

namespace belvane::audio {

// The half of the microphone recording that runs on the audio thread: copy a
// captured piece into a pooled box and offer it to the writer. Nothing here
// allocates, throws, touches Qt or files.

// Copies `frames` interleaved frames of `channelCount` channels into the box;
// false when the box is too small or has another channel count. The box's
// frame length is set first, so a failed copy leaves it for recycle().
bool copyPCMBuffer(const float* samples, std::int64_t frames, int channelCount, PCMBufferBox& box) noexcept;

// Peak and RMS over the first `frames` frames of the box, each at most 1 (a
// NaN stays); a NaN sample does not change the peak.
BufferLevel bufferLevel(const PCMBufferBox& box, std::int64_t frames) noexcept;

// What the tap works on; owned by the session, outliving the stream.
struct TapContext {
    CaptureCallbackDiagnostics diagnostics;
    PCMBufferPool* pool = nullptr;
    PCMBufferRing ring;
    int channelCount = 0;
    // Set at the first lost piece: nothing later goes to the writer, so what
    // it writes ends where the loss began. The audio thread's own.
    bool lossSeen = false;
};

// One tap call for one captured piece of at most the pool's capacity; after
// the first loss every piece is counted as dropped.
void tapBuffer(TapContext& tap, const float* samples, std::int64_t frames) noexcept;

// A stretch the server could not deliver: a lost buffer.
void tapHole(TapContext& tap) noexcept;

} // namespace belvane::audio
