/*
 * Pads AAC frames with fill elements so that the stream's size keeps up with a given bit rate. For
 * each packet, pad() asks targetSize() how many bytes are due by the running totals, has
 * padAacFrame() rebuild the frame up to that size, and adds the result to the totals. The fill
 * goes in just before the frame's end element, which is written again after it. Packets must come
 * in stream order, with durations counted in samples, since each target depends on what went
 * before.
 */
#include "BelvaneAudio/export/AacFillPadder.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <bit>
#include <cstring>

namespace belvane::audio {

namespace {

constexpr unsigned idFil = 6;
constexpr unsigned idEnd = 7;
constexpr unsigned extFill = 0;
constexpr std::uint8_t fillByte = 0xA5;
// A fill element with a count below 15: ID (3) + count (4) + count bytes.
constexpr std::int64_t shortFillOverhead = 7;
// With the escape: ID (3) + 15 (4) + escape count (8) + count bytes.
constexpr std::int64_t longFillOverhead = 15;
// The escape byte holds the count minus 14, so its largest value, 255, stands for 269.
constexpr std::int64_t longestFillCount = 15 + 255 - 1;
// An AAC frame holds at most 6144 bits per channel.
constexpr std::size_t maximumBytesPerChannel = 768;

// Collects bits, highest bit first, into bytes.
class BitWriter {
public:
    explicit BitWriter(std::size_t capacity) { m_bytes.reserve(capacity); }

    void put(unsigned value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            putBit((value >> i) & 1U);
    }

    void putBit(unsigned bit)
    {
        // A new byte starts as zero, so bits not reached at the end are the alignment zeros.
        if (m_bitCount % 8 == 0)
            m_bytes.push_back(0);
        if (bit != 0)
            m_bytes.back() |= static_cast<std::uint8_t>(0x80U >> (m_bitCount % 8));
        ++m_bitCount;
    }

    void copyBits(std::span<const std::uint8_t> source, std::int64_t bitCount)
    {
        const auto wholeBytes = static_cast<std::size_t>(bitCount / 8);
        // Whole bytes can be copied directly only when the writer is at a byte boundary; otherwise
        // each one is spread over two bytes bit by bit.
        if (m_bitCount % 8 == 0) {
            m_bytes.insert(m_bytes.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(wholeBytes));
            m_bitCount += static_cast<std::int64_t>(wholeBytes) * 8;
        } else {
            for (std::size_t i = 0; i < wholeBytes; ++i)
                put(source[i], 8);
        }
        for (std::int64_t bit = static_cast<std::int64_t>(wholeBytes) * 8; bit < bitCount; ++bit)
            putBit((source[static_cast<std::size_t>(bit / 8)] >> (7 - bit % 8)) & 1U);
    }

    std::int64_t bitCount() const { return m_bitCount; }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_bitCount = 0;
};

// One fill element with `count` payload bytes: an EXT_FILL extension with a
// zero nibble followed by count - 1 fill bytes.
void putFillElement(BitWriter& writer, std::int64_t count)
{
    writer.put(idFil, 3);
    if (count < 15) {
        writer.put(static_cast<unsigned>(count), 4);
    } else {
        writer.put(15, 4);
        writer.put(static_cast<unsigned>(count - 14), 8);
    }
    if (count == 0)
        return;
    writer.put(extFill, 4);
    writer.put(0, 4);
    for (std::int64_t i = 1; i < count; ++i)
        writer.put(fillByte, 8);
}

// The largest fill element that fits into `bits`; its payload count.
std::int64_t fillCountFor(std::int64_t bits)
{
    // The long form needs room for at least 15 bytes, 135 bits. With 134 bits the result is the
    // short form with 14 bytes, taking 119; the remaining 15 bits fit another element with 1 byte.
    if (bits >= longFillOverhead + 8 * 15)
        return std::min(longestFillCount, (bits - longFillOverhead) / 8);
    return std::min<std::int64_t>(14, (bits - shortFillOverhead) / 8);
}

std::int64_t fillElementBits(std::int64_t count)
{
    return (count < 15 ? shortFillOverhead : longFillOverhead) + 8 * count;
}

// Bit position where the end element starts: the last set bit of the frame is
// the last of ID_END's three one bits, followed only by alignment zeros.
std::int64_t endElementPosition(std::span<const std::uint8_t> frame)
{
    for (std::size_t i = frame.size(); i > 0; --i) {
        const std::uint8_t byte = frame[i - 1];
        if (byte == 0)
            continue;
        // For a last byte of 0xE0, five trailing zeros put the last set bit at position 2 of that
        // byte, so the end element starts at its position 0.
        const std::int64_t lastSetBit = static_cast<std::int64_t>(i - 1) * 8 + 7 - std::countr_zero(byte);
        return lastSetBit - 2;
    }
    return -1;
}

} // namespace

std::vector<std::uint8_t> padAacFrame(std::span<const std::uint8_t> frame, std::size_t targetSize)
{
    std::vector<std::uint8_t> unchanged(frame.begin(), frame.end());
    if (frame.size() >= targetSize)
        return unchanged;
    const std::int64_t endPosition = endElementPosition(frame);
    // Negative for an empty or all-zero frame, or one whose last set bit comes too early for three
    // bits.
    if (endPosition < 0)
        return unchanged;

    BitWriter writer(targetSize);
    writer.copyBits(frame, endPosition);
    // The 3 bits are kept for the end element. As the target is at least one byte above the old
    // size, room starts at 8 or more.
    std::int64_t room = static_cast<std::int64_t>(targetSize) * 8 - endPosition - 3;
    // An element with no payload still takes 7 bits, so at most 6 bits stay over. They become
    // alignment zeros, and the result is exactly targetSize bytes.
    while (room >= shortFillOverhead) {
        const std::int64_t count = fillCountFor(room);
        putFillElement(writer, count);
        room -= fillElementBits(count);
    }
    writer.put(idEnd, 3);
    return writer.take();
}

AacFillPadder::AacFillPadder(std::int64_t bitRate, int sampleRate, int channelCount, std::int64_t totalDuration)
    : m_bitRate(bitRate)
    , m_sampleRate(sampleRate)
    , m_maximumFrameSize(maximumBytesPerChannel * static_cast<std::size_t>(std::max(channelCount, 1)))
    , m_totalDuration(std::max<std::int64_t>(totalDuration, 0))
{
}

// How many bytes the stream may stay behind the rate without being padded. It is 0 from the last
// frame on, and throughout when the total duration is 0.
std::int64_t AacFillPadder::allowedLag(std::int64_t samples, std::int64_t frameDuration) const
{
    if (m_totalDuration <= samples || frameDuration <= 0)
        return 0;
    // The reservoir: what a frame may hold beyond its share of the rate, so
    // the last frame alone can close the gap.
    const std::int64_t share = frameDuration * m_bitRate / (m_sampleRate * 8);
    // For 1024 samples at 256000 bit/s, 48000 Hz and two channels, the share is 682 bytes and the
    // lag 1536 - 682 = 854.
    return std::max<std::int64_t>(static_cast<std::int64_t>(m_maximumFrameSize) - share, 0);
}

std::size_t AacFillPadder::targetSize(std::int64_t frameDuration) const
{
    if (m_sampleRate <= 0 || m_bitRate <= 0)
        return 0;
    const std::int64_t samples = m_samplesWritten + std::max<std::int64_t>(frameDuration, 0);
    // Computed from the running total rather than per frame, so rounding does not add up. With no
    // lag, 1024-sample frames at those rates are due 682 bytes, then 1365 in total; after a first
    // frame of 700 the second gets a target of 665.
    const std::int64_t due = samples * m_bitRate / (m_sampleRate * 8) - allowedLag(samples, frameDuration);
    const std::int64_t share = due - m_bytesWritten;
    if (share <= 0)
        return 0;
    return std::min(static_cast<std::size_t>(share), m_maximumFrameSize);
}

void AacFillPadder::account(std::size_t size, std::int64_t frameDuration)
{
    m_samplesWritten += std::max<std::int64_t>(frameDuration, 0);
    m_bytesWritten += static_cast<std::int64_t>(size);
}

int AacFillPadder::pad(AVPacket& packet)
{
    const std::size_t target = targetSize(packet.duration);
    const auto size = static_cast<std::size_t>(std::max(packet.size, 0));
    if (target > size) {
        const std::vector<std::uint8_t> padded = padAacFrame(std::span(packet.data, size), target);
        // A frame without a recognisable end comes back unchanged; its shortfall stays in the
        // totals and raises later targets.
        if (padded.size() > size) {
            // The packet's buffer may be shared with other references, so it gets its own copy
            // before being changed.
            if (const int error = av_packet_make_writable(&packet); error < 0)
                return error;
            if (const int error = av_grow_packet(&packet, static_cast<int>(padded.size() - size)); error < 0)
                return error;
            // Growing may move the buffer, so packet.data is read only now. The whole frame is
            // copied, because the old end element has been overwritten by fill.
            std::memcpy(packet.data, padded.data(), padded.size());
        }
    }
    // Uses the size after growing, so the padding counts towards the rate. On an error above, the
    // totals stay as they were.
    account(static_cast<std::size_t>(packet.size), packet.duration);
    return 0;
}

} // namespace belvane::audio
