/*
 * Writes 32-bit float samples to a new CAF file as they arrive. The constructor creates the file
 * and writes the whole header with the data size left open; write() interleaves planar buffers and
 * hands them to writeInterleaved(), which appends them and counts the frames. close() puts the
 * real size into the header from that count, so it has to come after the last write.
 */
#include "BelvaneAudio/capture/CafFileWriter.h"

#include "BelvaneAudio/platform/PlatformError.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace belvane::audio {

namespace {

// Appends the lowest `bytes` bytes of value, highest first: 1 in two bytes becomes 0, 1. CAF
// header fields are big-endian, unlike the samples here.
void putBigEndian(std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void putTag(std::vector<unsigned char>& out, const char (&tag)[5])
{
    out.insert(out.end(), tag, tag + 4);
}

constexpr std::uint32_t kFlagIsFloat = 1;
constexpr std::uint32_t kFlagIsLittleEndian = 2;

} // namespace

CafFileWriter::CafFileWriter(const QString& path, double sampleRate, int channelCount)
    : m_sampleRate(sampleRate)
    , m_channelCount(channelCount)
{
    // Written as a negated comparison so that a NaN rate is refused too.
    if (!(sampleRate > 0) || channelCount <= 0)
        throw PlatformError::fromErrno(EINVAL);
    // O_EXCL makes an existing file an error, so an earlier recording is never overwritten.
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
    if (m_fd < 0)
        throw PlatformError::fromErrno(errno);

    std::vector<unsigned char> header;
    putTag(header, "caff");
    putBigEndian(header, 1, 2); // file version
    putBigEndian(header, 0, 2); // file flags
    putTag(header, "desc");
    putBigEndian(header, 32, 8);
    putBigEndian(header, std::bit_cast<std::uint64_t>(sampleRate), 8);
    putTag(header, "lpcm");
    putBigEndian(header, kFlagIsFloat | kFlagIsLittleEndian, 4);
    putBigEndian(header, 4 * static_cast<std::uint64_t>(channelCount), 4); // bytes per packet
    putBigEndian(header, 1, 4);                                            // frames per packet
    putBigEndian(header, static_cast<std::uint64_t>(channelCount), 4);
    putBigEndian(header, 32, 4); // bits per channel
    putTag(header, "data");
    // The size field lies at byte 56: 8 bytes of file header, 12 of chunk header, 32 of
    // description and the 4 of the "data" tag.
    m_dataSizeOffset = static_cast<std::int64_t>(header.size());
    putBigEndian(header, ~std::uint64_t {0}, 8); // -1: size not known yet
    putBigEndian(header, 0, 4);                  // edit count
    // When a constructor throws, the destructor does not run, so the descriptor has to be closed
    // here.
    try {
        writeBytes(header.data(), header.size());
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

CafFileWriter::~CafFileWriter()
{
    // A destructor cannot report; callers that care call close() themselves.
    try {
        close();
    } catch (...) {
    }
}

void CafFileWriter::writeBytes(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // write() may take only part of the data or be interrupted by a signal; the loop carries on
    // with the rest.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw PlatformError::fromErrno(errno);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

void CafFileWriter::write(const PlanarFloatBuffer& buffer)
{
    if (m_fd < 0 || buffer.channelCount() != m_channelCount)
        throw PlatformError::fromErrno(EINVAL);
    // Working in blocks keeps the interleaving buffer small however long the input is: 10000
    // frames go out as 4096, 4096 and 1808.
    constexpr std::int64_t kBlock = 4096;
    std::vector<float> interleaved;
    for (std::int64_t start = 0; start < buffer.frameLength(); start += kBlock) {
        const std::int64_t frames = std::min(kBlock, buffer.frameLength() - start);
        interleaved.resize(static_cast<std::size_t>(frames * m_channelCount));
        for (int c = 0; c < m_channelCount; ++c) {
            const float* source = buffer.channel(c) + start;
            for (std::int64_t i = 0; i < frames; ++i)
                interleaved[static_cast<std::size_t>(i * m_channelCount + c)] = source[i];
        }
        writeInterleaved(interleaved.data(), frames);
    }
}

void CafFileWriter::writeInterleaved(const float* samples, std::int64_t frames)
{
    static_assert(std::endian::native == std::endian::little, "CAF samples are written as stored in memory");
    if (m_fd < 0)
        throw PlatformError::fromErrno(EBADF);
    if (frames <= 0)
        return;
    writeBytes(samples, static_cast<std::size_t>(frames * m_channelCount) * sizeof(float));
    // Counted only after the whole block was written, so the size set by close() covers no frames
    // of a failed write.
    m_framesWritten += frames;
}

void CafFileWriter::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // Cleared before anything can fail, so a second close(), such as the destructor's, does
    // nothing and the descriptor is not closed twice.
    m_fd = -1;
    std::vector<unsigned char> size;
    // The chunk size includes the 4 bytes of the edit count: 48000 stereo frames give 4 + 48000 *
    // 4 * 2 = 384004.
    putBigEndian(size, 4 + static_cast<std::uint64_t>(m_framesWritten) * 4 * static_cast<std::uint64_t>(m_channelCount), 8);
    int error = 0;
    if (::pwrite(fd, size.data(), size.size(), m_dataSizeOffset) != static_cast<ssize_t>(size.size()))
        error = errno ? errno : EIO;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // The descriptor is closed even after an earlier error, and the first error is the one
    // reported.
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        throw PlatformError::fromErrno(error);
}

} // namespace belvane::audio
