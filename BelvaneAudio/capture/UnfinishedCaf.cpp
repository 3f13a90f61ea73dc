/*
 * Finds the open-ended data chunk of a CAF recording and gives it a real size. Both entry points
 * open the path and let layoutOf() walk the chunks; finishUnfinishedCaf() then uses the offsets it
 * returns to cut the file to whole frames and patch the size field. System call failures are
 * thrown as PlatformError, while a file of another shape just gives no layout.
 */
#include "BelvaneAudio/capture/UnfinishedCaf.h"

#include "BelvaneAudio/platform/PlatformError.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace belvane::audio {

namespace {

// A header holds a few chunks before the data; more means it is not ours.
constexpr int kMostChunksBeforeData = 64;
constexpr std::int64_t kFileHeaderSize = 8;
constexpr std::int64_t kChunkHeaderSize = 12;
// The data chunk's body begins with this edit count; the frames follow it, and the chunk size
// includes it.
constexpr std::int64_t kEditCountSize = 4;
constexpr std::int64_t kDescriptionSize = 32;

class FileDescriptor {
public:
    // O_NOFOLLOW makes open() fail when the last part of the path is a symbolic link.
    FileDescriptor(const QString& path, int flags)
        : m_fd(::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC))
    {
        if (m_fd < 0)
            throw PlatformError::fromErrno(errno);
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now and reports what closing found.
    void close()
    {
        // The member becomes -1 before the result is known, so the destructor does not close the
        // same number again when this throws.
        if (::close(std::exchange(m_fd, -1)) != 0)
            throw PlatformError::fromErrno(errno);
    }

private:
    int m_fd = -1;
};

std::uint64_t bigEndian(const unsigned char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// False when the file ends before `size` bytes.
template <std::size_t N>
bool readAt(int fd, std::array<unsigned char, N>& out, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < N) {
        const ssize_t n = ::pread(fd, out.data() + done, N - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw PlatformError::fromErrno(errno);
        // End of file before N bytes: the caller treats a cut-off header as no match, not as an
        // error.
        if (n == 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The packet size of an uncompressed description with one frame per packet; 0 otherwise.
std::int64_t bytesPerFrame(int fd, std::int64_t offset)
{
    std::array<unsigned char, kDescriptionSize> description {};
    if (!readAt(fd, description, offset))
        return 0;
    if (std::memcmp(description.data() + 8, "lpcm", 4) != 0)
        return 0;
    // Within the description, the format name is at byte 8, bytes per packet at 16 and frames per
    // packet at 20.
    const auto packetBytes = static_cast<std::int64_t>(bigEndian(description.data() + 16, 4));
    const auto framesPerPacket = bigEndian(description.data() + 20, 4);
    return framesPerPacket == 1 ? packetBytes : 0;
}

std::optional<UnfinishedCafLayout> layoutOf(int fd)
{
    std::array<unsigned char, kFileHeaderSize> header {};
    if (!readAt(fd, header, 0) || std::memcmp(header.data(), "caff", 4) != 0)
        return std::nullopt;
    std::int64_t frameBytes = 0;
    std::int64_t offset = kFileHeaderSize;
    for (int i = 0; i < kMostChunksBeforeData; ++i) {
        std::array<unsigned char, kChunkHeaderSize> chunk {};
        if (!readAt(fd, chunk, offset))
            return std::nullopt;
        // Eight 0xFF bytes become -1 here, the mark of an unknown size.
        const auto size = static_cast<std::int64_t>(bigEndian(chunk.data() + 4, 8));
        const std::int64_t body = offset + kChunkHeaderSize;
        if (std::memcmp(chunk.data(), "desc", 4) == 0 && size == kDescriptionSize)
            frameBytes = bytesPerFrame(fd, body);
        if (std::memcmp(chunk.data(), "data", 4) == 0) {
            // The description must have come before the data, or frameBytes is still 0. A real
            // size means the file was finished.
            if (size != -1 || frameBytes <= 0)
                return std::nullopt;
            // With only a description ahead, the data chunk starts at 8 + 12 + 32 = 52, so its
            // size field is at 56 and the first frame at 52 + 12 + 4 = 68.
            return UnfinishedCafLayout {offset + 4, body + kEditCountSize, frameBytes};
        }
        if (size < 0)
            return std::nullopt;
        offset = body + size;
    }
    return std::nullopt;
}

} // namespace

std::optional<UnfinishedCafLayout> unfinishedCafLayout(const QString& path)
{
    const FileDescriptor file(path, O_RDONLY);
    return layoutOf(file.get());
}

void finishUnfinishedCaf(const QString& path)
{
    FileDescriptor file(path, O_RDWR);
    const std::optional<UnfinishedCafLayout> layout = layoutOf(file.get());
    if (!layout)
        return;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw PlatformError::fromErrno(errno);
    // Division drops a partial frame: 1000 bytes with data at 68 and 8-byte frames give 932 / 8 =
    // 116 frames, an end at 996 and a chunk size of 4 + 928 = 932. A file ending before its first
    // frame counts as 0 frames.
    const std::int64_t frames = std::max<std::int64_t>(0, info.st_size - layout->dataOffset) / layout->bytesPerFrame;
    const std::int64_t end = layout->dataOffset + frames * layout->bytesPerFrame;
    // Cut before the size is written: if this fails, the size field still says unknown and the
    // file can be finished later.
    if (::ftruncate(file.get(), static_cast<off_t>(end)) != 0)
        throw PlatformError::fromErrno(errno);
    std::array<unsigned char, 8> size {};
    const auto chunkSize = static_cast<std::uint64_t>(kEditCountSize + frames * layout->bytesPerFrame);
    for (int i = 0; i < 8; ++i)
        size[static_cast<std::size_t>(i)] = static_cast<unsigned char>(chunkSize >> (8 * (7 - i)));
    if (::pwrite(file.get(), size.data(), size.size(), static_cast<off_t>(layout->sizeOffset)) != static_cast<ssize_t>(size.size()))
        throw PlatformError::fromErrno(errno != 0 ? errno : EIO);
    if (::fsync(file.get()) != 0)
        throw PlatformError::fromErrno(errno);
    file.close();
}

} // namespace belvane::audio
