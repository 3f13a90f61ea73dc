#pragma once

#include <QString>

#include <cstdint>
#include <stop_token>

namespace belvane::audio {

struct EncoderSettings {
    int sampleRate = 44100;
    int channelCount = 2;
    std::int64_t bitRate = 256000;
    double fadeInDuration = 0;
    double fadeOutDuration = 0;
};

// Cuts [start, end] seconds out of the source, sample-exact against a decode
// from the file's start, resamples it (a mono source goes to both channels at
// unchanged level), applies the fades and writes it as constant-bit-rate AAC-LC
// into an MPEG-4 audio file (brand "M4A ") at `outputPath`. Deterministic: the
// same input gives the same bytes.
//
// Blocking. Throws ExportError (selectionInvalid, encodingFailed), PlatformError when a file cannot be opened or created, and
// Cancelled when `stop` is requested. Leaves a partial output file on failure;
// the caller removes it.
void encodeSelection(const QString& sourcePath, const QString& outputPath, const EncoderSettings& settings,
                     double start, double end, std::stop_token stop);

} // namespace belvane::audio
