#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct AVPacket;

namespace belvane::audio {

// FFmpeg's own AAC encoder codes well below the bit rate it is asked for (and
// almost nothing for silence), so its stream is not constant-rate. The padder
// brings every raw AAC frame up to a running constant-bit-rate target by
// inserting fill elements before the frame's end element, as constant-rate
// encoders do; decoders skip fill elements, so the decoded audio is unchanged.
//
// The encoder saves bits on quiet frames (a fade-in) into its bit reservoir
// and spends them on the loud frames after; the padder can only add, never
// take away, so it keeps the stream up to one reservoir below the target and
// closes the gap over the last frames of the stream, whose total length it is
// told.
class AacFillPadder {
public:
    // `totalDuration` is the samples the whole stream lasts; 0 when unknown,
    // then every frame is brought up to the target at once.
    AacFillPadder(std::int64_t bitRate, int sampleRate, int channelCount, std::int64_t totalDuration = 0);

    // The size in bytes that a frame of frameDuration samples should have so
    // that the stream up to and including it reaches the target rate.
    std::size_t targetSize(std::int64_t frameDuration) const;

    // Pads the packet in place to targetSize(packet.duration) and counts it;
    // a packet that is already larger stays as it is. Returns 0 or an AVERROR.
    int pad(AVPacket& packet);

    // Counts a frame of the given size and duration as written.
    void account(std::size_t size, std::int64_t frameDuration);

private:
    // How far below the target the stream may stay after `samples`.
    std::int64_t allowedLag(std::int64_t samples, std::int64_t frameDuration) const;

    std::int64_t m_bitRate = 0;
    std::int64_t m_sampleRate = 0;
    std::size_t m_maximumFrameSize = 0;
    std::int64_t m_totalDuration = 0;
    std::int64_t m_samplesWritten = 0;
    std::int64_t m_bytesWritten = 0;
};

// The raw AAC frame with fill elements before its end element so that it is
// exactly targetSize bytes; unchanged when it already has that size or more,
// or when it holds no end element.
std::vector<std::uint8_t> padAacFrame(std::span<const std::uint8_t> frame, std::size_t targetSize);

} // namespace belvane::audio
