#pragma once

#include "BelvaneAudio/media/FfmpegHandles.h"

#include <functional>

namespace belvane::audio {

// Throws ExportError::encodingFailed with `what` and the German wording of
// the libav* code when rc < 0; returns rc otherwise.
int checkEncoding(int rc, const char* what);

// Receives every packet the encoder holds and hands each to `write`, until
// the encoder needs more input or has ended. Any other answer of the encoder
// fails the export with its code.
void drainEncoder(AVCodecContext* encoder, AVPacket* packet, const std::function<void(AVPacket&)>& write);

} // namespace belvane::audio
