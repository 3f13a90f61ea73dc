#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace belvane::audio {

// Where the sample data of a CAF file lies whose data chunk still has the
// size "unknown" that CafFileWriter writes until close(): a recording that
// was never finished. Only uncompressed files of one frame per packet count.
struct UnfinishedCafLayout {
    std::int64_t sizeOffset = 0;  // of the data chunk's size field
    std::int64_t dataOffset = 0;  // of the first frame
    std::int64_t bytesPerFrame = 0;
};

// Absent for a finished CAF file and for anything else. Follows no link.
// Throws PlatformError when the file cannot be opened or read.
std::optional<UnfinishedCafLayout> unfinishedCafLayout(const QString& path);

// Gives an unfinished file the size of the whole frames it holds, cutting a
// partial last frame off, and flushes it; then it reads like a closed
// recording. A finished file is left as it is. Throws PlatformError.
void finishUnfinishedCaf(const QString& path);

} // namespace belvane::audio
