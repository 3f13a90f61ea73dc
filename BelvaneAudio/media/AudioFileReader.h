#pragma once

#include "BelvaneAudio/media/PlanarFloatBuffer.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <stop_token>

namespace belvane::audio {

// Reads the first audio stream of a file as deinterleaved 32-bit float frames
// at the file's own sample rate and channel count, built on libavformat,
// libavcodec and libswresample; every service that decodes reads through it.
//
// length() is exact and the same number for every service: the container's
// frame count for PCM and MPEG-4 (edit list applied), and for MP3 the frames a
// demux pass counts (packet durations less the encoder delay and padding),
// since FFmpeg's MP3 duration is only an estimate. Reads never go past length();
// a decoder that delivers fewer frames makes read() return 0 early.
class AudioFileReader {
public:
    // Opens `path` through openMediaInput() with `formatWhitelist` (the source
    // formats by default); `stop` interrupts the open and every later read
    // (Cancelled). Throws PlatformError when the file cannot be opened or holds
    // no decodable audio stream.
    explicit AudioFileReader(const QString& path, const char* formatWhitelist = nullptr, std::stop_token stop = {});
    ~AudioFileReader();
    AudioFileReader(AudioFileReader&&) noexcept;
    AudioFileReader& operator=(AudioFileReader&&) noexcept;

    double sampleRate() const;
    int channelCount() const;
    std::int64_t length() const;
    std::int64_t position() const;

    // Sets buffer's frame length to the frames delivered, at most
    // min(maxFrames, capacity, length() - position()); 0 at the end.
    // The buffer must have channelCount() channels. Throws PlatformError.
    std::int64_t read(PlanarFloatBuffer& buffer, std::int64_t maxFrames);

    // Positions the next read at `frame` (clamped to 0...length()) exactly:
    // container seek where timestamps are exact, decode and discard otherwise.
    void seekToFrame(std::int64_t frame);

    // A second reader of the same file at frame 0 that takes over length()
    // and the seek index instead of counting them again, so that stretches of
    // one file can be decoded side by side. Safe to call from several threads
    // while this reader is not used. Throws PlatformError, also when the file
    // no longer has the same rate and channels.
    AudioFileReader another() const;

    // FFmpeg's name of the decoder's codec ("mp3", "aac", "pcm_s16le").
    const char* codecName() const;

private:
    struct State;
    explicit AudioFileReader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// The exact length in frames of the first audio stream, counted by demuxing
// every packet: packet durations less the skip-samples side data at the start
// and end. -1 when the file has no audio stream. Throws PlatformError.
std::int64_t countFramesByDemuxing(const QString& path, const char* formatWhitelist = nullptr,
                                   std::stop_token stop = {});

} // namespace belvane::audio
