/*
 * Gives FFmpeg a custom AVIOContext whose callbacks read and seek on one descriptor. An InputFile
 * travels as the context's opaque pointer and holds the descriptor and the stop token, which the
 * reads and the interrupt callback share. The context's deleter ends the lifetime of all of them
 * together.
 */
#include "BelvaneAudio/media/MediaInputFile.h"

#include "BelvaneAudio/platform/PlatformError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace belvane::audio {

namespace {

constexpr int kBufferSize = 64 * 1024;

// Sole owner of the descriptor; a copy would close it twice.
struct InputFile {
    int fd = -1;
    std::stop_token stop;

    InputFile(int descriptor, std::stop_token token) : fd(descriptor), stop(std::move(token)) {}
    ~InputFile() { ::close(fd); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
};

int readInput(void* opaque, uint8_t* buffer, int size)
{
    auto* file = static_cast<InputFile*>(opaque);
    for (;;) {
        if (file->stop.stop_requested())
            return AVERROR_EXIT;
        const ssize_t n = ::read(file->fd, buffer, static_cast<size_t>(size));
        if (n > 0)
            return static_cast<int>(n);
        // FFmpeg expects the end of the file as AVERROR_EOF, not as a count of 0.
        if (n == 0)
            return AVERROR_EOF;
        // A read broken off by a signal is repeated, after the stop has been asked again.
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int64_t seekInput(void* opaque, int64_t offset, int whence)
{
    auto* file = static_cast<InputFile*>(opaque);
    // FFmpeg may add this flag to whence; lseek would not accept the combined value.
    whence &= ~AVSEEK_FORCE;
    // A question about the size, answered without moving the read position.
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(file->fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t position = ::lseek(file->fd, static_cast<off_t>(offset), whence);
    return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

int interrupted(void* opaque)
{
    return static_cast<InputFile*>(opaque)->stop.stop_requested() ? 1 : 0;
}

} // namespace

void MediaInputFileDeleter::operator()(AVIOContext* io) const noexcept
{
    const std::unique_ptr<InputFile> file(static_cast<InputFile*>(io->opaque));
    // Freed through io and not through the pointer first allocated, since libavformat may have
    // replaced the buffer. avio_context_free does not free it.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

MediaInputFilePtr openMediaInputFile(const QString& path, std::stop_token stop)
{
    const char* openFailed = "Die Datei kann nicht geöffnet werden.";
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw PlatformError::fromSystemCall(errno, QString::fromUtf8(openFailed));
    // From here on each throw closes the descriptor through this owner.
    auto file = std::make_unique<InputFile>(fd, std::move(stop));
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw PlatformError::fromSystemCall(errno, QString::fromUtf8(openFailed));
    if (!S_ISREG(info.st_mode))
        throw PlatformError::notRegularFile();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (!buffer)
        throw PlatformError::fromErrno(ENOMEM);
    AVIOContext* io = avio_alloc_context(buffer, kBufferSize, 0, file.get(), readInput, nullptr, seekInput);
    if (!io) {
        // Without a context nothing else owns the buffer.
        av_free(buffer);
        throw PlatformError::fromErrno(ENOMEM);
    }
    // The context's opaque pointer is now the only reference, and MediaInputFileDeleter takes it
    // back.
    static_cast<void>(file.release());
    return MediaInputFilePtr(io);
}

// The callback borrows the InputFile behind `io` and must not be called once `io` is closed.
AVIOInterruptCB interruptCallbackOf(AVIOContext* io)
{
    return AVIOInterruptCB{interrupted, io->opaque};
}

} // namespace belvane::audio
