/*
 * Opens inputs and decoders so that each raw FFmpeg object gets an owner before the next call that
 * can throw. openMediaInput joins a checked file to a demuxer; readMediaPacket then pulls packets
 * from it, and openDecoder prepares a decoder for one of its streams. A stop surfaces as Cancelled
 * and other failures as PlatformError, except in readMediaPacket, which returns error codes to its
 * caller.
 */
#include "BelvaneAudio/media/FfmpegHandles.h"

#include "BelvaneAudio/media/MediaInputFile.h"
#include "BelvaneAudio/media/MediaLog.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/concurrency/Cancelled.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <QFileInfo>

#include <cerrno>

namespace belvane::audio {

namespace {

struct DictionaryDeleter {
    void operator()(AVDictionary* dictionary) const noexcept { av_dict_free(&dictionary); }
};
using DictionaryPtr = std::unique_ptr<AVDictionary, DictionaryDeleter>;

} // namespace

void InputFormatContextDeleter::operator()(AVFormatContext* context) const noexcept
{
    // Picked up before the close, which frees the context. With custom I/O avformat_close_input
    // leaves pb alone, so this handle closes the file when it goes out of scope, after the demuxer
    // is done with it.
    const MediaInputFilePtr file((context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr);
    avformat_close_input(&context);
}

int checkFfmpeg(int rc, const char* what)
{
    // Only our own stop interrupts FFmpeg.
    if (rc == AVERROR_EXIT)
        throw Cancelled();
    // AVERROR_EXIT is negative too, so the test above has to come first.
    if (rc < 0)
        throw PlatformError::fromFfmpeg(rc, QString::fromUtf8(what));
    return rc;
}

InputFormatContextPtr openMediaInput(const QString& path, const char* formatWhitelist, std::stop_token stop)
{
    silenceMediaLog();
    const char* openFailed = "Die Datei kann nicht geöffnet werden.";
    const QString absolute = QFileInfo(path).absoluteFilePath();
    MediaInputFilePtr file = openMediaInputFile(absolute, std::move(stop));
    // The name only labels the input (and anchors what a demuxer would open
    // beside it, which the whitelist keeps to local files).
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(absolute);

    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    av_dict_set(&rawOptions, "format_whitelist", formatWhitelist, 0);

    AVFormatContext* rawContext = avformat_alloc_context();
    if (!rawContext) {
        // Nothing owns the options yet; this handle frees them as the exception leaves.
        DictionaryPtr options(rawOptions);
        throw PlatformError::fromErrno(ENOMEM);
    }
    // A pb set before the open makes FFmpeg mark the context as custom I/O, the flag
    // InputFormatContextDeleter relies on to find the file.
    rawContext->pb = file.get();
    rawContext->interrupt_callback = interruptCallbackOf(file.get());
    const int rc = avformat_open_input(&rawContext, url.constData(), nullptr, &rawOptions);
    // The open leaves the entries it did not use in rawOptions. They get an owner before
    // checkFfmpeg can throw.
    DictionaryPtr unusedOptions(rawOptions);
    // avformat_open_input frees the context itself when it fails, never our file.
    checkFfmpeg(rc, openFailed);
    InputFormatContextPtr input(rawContext);
    // The input's deleter now closes the file. Until here `file` did so on failure; keeping both
    // owners would close it twice.
    static_cast<void>(file.release());
    checkFfmpeg(avformat_find_stream_info(input.get(), nullptr), openFailed);
    return input;
}

int readMediaPacket(AVFormatContext* input, AVPacket* packet)
{
    // Asked before every packet: what the demuxer holds buffered never reaches our reads.
    const AVIOInterruptCB& interrupt = input->interrupt_callback;
    if (interrupt.callback && interrupt.callback(interrupt.opaque))
        throw Cancelled();
    const int rc = av_read_frame(input, packet);
    if (rc == AVERROR_EXIT)
        throw Cancelled();
    // Other negative codes go back unchanged, AVERROR_EOF among them, so that callers can tell the
    // end from an error.
    return rc;
}

FramePtr makeFrame()
{
    FramePtr frame(av_frame_alloc());
    if (!frame)
        throw PlatformError::fromErrno(ENOMEM);
    return frame;
}

PacketPtr makePacket()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        throw PlatformError::fromErrno(ENOMEM);
    return packet;
}

int firstAudioStreamIndex(const AVFormatContext* input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return static_cast<int>(i);
    }
    return -1;
}

CodecContextPtr openDecoder(const AVStream* stream)
{
    const char* failed = "Der Audiodecoder kann nicht gestartet werden.";
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw PlatformError::fromFfmpeg(AVERROR_DECODER_NOT_FOUND, QString::fromUtf8(failed));
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context)
        throw PlatformError::fromErrno(ENOMEM);
    checkFfmpeg(avcodec_parameters_to_context(context.get(), stream->codecpar), failed);
    // avcodec_parameters_to_context does not carry the time base. The decoder needs it to
    // interpret packet timestamps, so it is set before the codec opens.
    context->pkt_timebase = stream->time_base;
    checkFfmpeg(avcodec_open2(context.get(), codec, nullptr), failed);
    return context;
}

} // namespace belvane::audio
