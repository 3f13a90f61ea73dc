#pragma once

#include "BelvaneCore/domain/ExportVerification.h"

#include <QString>

#include <cstdint>
#include <stop_token>

namespace belvane {

// Decides whether a freshly written export is what was asked for: its length
// and playability, AAC-LC in an MPEG-4 file, the sample rate, channel count and
// bit rate, a non-empty file, and a decode from the first to the last frame.
// Built on FFmpeg: the container is read with the MPEG-4 demuxer only, the
// object type from the stream's codec configuration, the data rate from a
// demux pass over all packets. It never changes or removes the file.
class ExportVerifier {
public:
    ExportVerifier() = delete;

    // Blocking; called on the exporter's worker. Throws ExportError
    // (verificationFailed with the failing check's text) or Cancelled.
    static ExportVerification verify(const QString& path, double expectedMaximumDuration, double expectedSampleRate,
                                     std::int64_t expectedBitRate, std::int64_t expectedChannelCount,
                                     std::stop_token stop = {});
};

} // namespace belvane
