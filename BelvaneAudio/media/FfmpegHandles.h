#pragma once

// RAII owners for every FFmpeg handle the audio services use, the one way a
// file is opened for demuxing, and the conversion of libav* errors.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

#include <QString>

#include <memory>
#include <stop_token>

namespace belvane::audio {

// Closes the demuxer, then the file it read through.
struct InputFormatContextDeleter {
    void operator()(AVFormatContext* context) const noexcept;
};
// Closes its AVIOContext (when the muxer owns a file) before freeing the context.
struct OutputFormatContextDeleter {
    void operator()(AVFormatContext* context) const noexcept
    {
        if (context->oformat && !(context->oformat->flags & AVFMT_NOFILE))
            avio_closep(&context->pb);
        avformat_free_context(context);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const noexcept { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const noexcept { av_packet_free(&packet); }
};
struct SwrContextDeleter {
    void operator()(SwrContext* context) const noexcept { swr_free(&context); }
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const noexcept { av_audio_fifo_free(fifo); }
};
struct AvBufferDeleter {
    void operator()(void* data) const noexcept { av_free(data); }
};

using InputFormatContextPtr = std::unique_ptr<AVFormatContext, InputFormatContextDeleter>;
using OutputFormatContextPtr = std::unique_ptr<AVFormatContext, OutputFormatContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// The demuxers a user's source file may be read with (MP3, MPEG-4/M4A, WAV,
// AIFF/AIFC, CAF). FFmpeg chooses the demuxer from the content, so the
// extension proves nothing: anything else (a concat list, a playlist) is refused.
inline constexpr const char* kSourceFormats = "mp3,mov,wav,aiff,caf";
// An export is an MPEG-4 audio file and nothing else.
inline constexpr const char* kExportFormats = "mov";

// Throws PlatformError with the German `what` and the code's wording when rc < 0,
// Cancelled when the call was interrupted by a stop; returns rc otherwise.
int checkFfmpeg(int rc, const char* what);

// Opens `path` for demuxing, limited to the comma-separated demuxers in
// `formatWhitelist`, and reads the stream info. Anything but a regular file is
// refused before FFmpeg sees it; FFmpeg reads through our own descriptor, and
// `stop` interrupts every open and read of the returned input (Cancelled).
// Throws PlatformError ("Die Datei kann nicht geöffnet werden." plus detail).
InputFormatContextPtr openMediaInput(const QString& path, const char* formatWhitelist, std::stop_token stop = {});

// av_read_frame, with a read interrupted by a stop thrown as Cancelled.
int readMediaPacket(AVFormatContext* input, AVPacket* packet);

// Throw PlatformError (ENOMEM) when FFmpeg cannot allocate.
FramePtr makeFrame();
PacketPtr makePacket();

// The first audio stream of an open input, or -1.
int firstAudioStreamIndex(const AVFormatContext* input);

// A decoder opened for one stream's parameters. Throws PlatformError.
CodecContextPtr openDecoder(const AVStream* stream);

} // namespace belvane::audio
