#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include <QString>

#include <memory>
#include <stop_token>

namespace belvane::audio {

// A source file read by FFmpeg through our own descriptor. The file is opened
// without waiting (a named pipe or a device never blocks the open) and
// refused unless it is a regular file, so what FFmpeg reads is the file that
// was checked. Every read answers `stop`.
struct MediaInputFileDeleter {
    void operator()(AVIOContext* io) const noexcept;
};
using MediaInputFilePtr = std::unique_ptr<AVIOContext, MediaInputFileDeleter>;

// Throws PlatformError when the file cannot be opened or is not a regular file.
MediaInputFilePtr openMediaInputFile(const QString& path, std::stop_token stop);

// The interrupt callback for a format context reading through `io`: it
// answers the same stop as the reads.
AVIOInterruptCB interruptCallbackOf(AVIOContext* io);

} // namespace belvane::audio
