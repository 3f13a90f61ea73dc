#include "BelvaneAudio/export/SelectionEncoder.h"

#include "BelvaneAudio/export/AacFillPadder.h"
#include "BelvaneAudio/export/EncoderDrain.h"
#include "BelvaneAudio/media/FadeGain.h"
#include "BelvaneAudio/media/FfmpegHandles.h"
#include "BelvaneAudio/media/SelectionReader.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace belvane::audio {

namespace {

[[noreturn]] void failEncoding(const char* detail)
{
    throw ExportError::encodingFailed(QString::fromUtf8(detail));
}

// The configuration in the encoder's own units.
struct EncoderSettings {
    int sampleRate = 0;
    int channelCount = 0;
    std::int64_t bitRate = 0;
    double fadeInDuration = 0;
    double fadeOutDuration = 0;
};

// A rate or channel count the encoder cannot take is refused before it is
// converted: a NaN or a huge rate has no int value.
EncoderSettings encoderSettings(const ExportConfiguration& configuration)
{
    const double rate = configuration.sampleRate;
    const std::int64_t channels = configuration.channelCount;
    if (!(rate >= 1 && rate <= std::numeric_limits<int>::max()) || channels <= 0 || channels > 8
        || configuration.bitRate <= 0)
        failEncoding("Der AAC-Encoder akzeptiert die Ausgabeeinstellungen nicht.");
    return {static_cast<int>(rate), static_cast<int>(channels), configuration.bitRate, configuration.fadeInDuration,
            configuration.fadeOutDuration};
}

// Our own file: created exclusively, never through a link, readable by us only.
void createOutputFile(const QString& path)
{
    // An entry that already exists at the path makes this fail with EEXIST instead of being
    // overwritten. The later avio_open reuses the file and so keeps its mode.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0600);
    if (fd < 0)
        throw PlatformError::fromErrno(errno);
    ::close(fd);
}

class AacWriter {
public:
    AacWriter(const QString& path, const EncoderSettings& settings, std::int64_t totalFrames);
    // Fades and encodes the next frames of the selection; frames past
    // `limit` in all are dropped.
    void write(std::vector<std::vector<float>>& planes, double length, std::int64_t limit);
    void finish();

private:
    void sendFrames(bool all);
    void drainPackets();

    EncoderSettings m_settings;
    AacFillPadder m_padder;
    OutputFormatContextPtr m_output;
    CodecContextPtr m_encoder;
    AudioFifoPtr m_fifo;
    PacketPtr m_packet = makePacket();
    // Frames taken from the reader, the clock for the fades and the limit. The difference to
    // m_framesSent is what still waits in the FIFO.
    std::int64_t m_framesWritten = 0;
    std::int64_t m_framesSent = 0;
};

AacWriter::AacWriter(const QString& path, const EncoderSettings& settings, std::int64_t totalFrames)
    : m_settings(settings)
    , m_padder(settings.bitRate, settings.sampleRate, settings.channelCount, totalFrames)
{
    createOutputFile(path);
    AVFormatContext* raw = nullptr;
    checkEncoding(avformat_alloc_output_context2(&raw, nullptr, "ipod", nullptr),
                  "Die Zieldatei kann nicht angelegt werden.");
    m_output.reset(raw);
    // No encoder tag, zero creation times: the same input gives the same bytes.
    m_output->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    m_encoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!m_encoder)
        failEncoding("Der AAC-Encoder akzeptiert die Ausgabeeinstellungen nicht.");
    m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
    m_encoder->sample_rate = settings.sampleRate;
    av_channel_layout_default(&m_encoder->ch_layout, settings.channelCount);
    // The encoder's rate control runs up to a few per cent above what it is
    // asked for on broadband sound, and the padder can only add: asked for a
    // little less, it leaves the padder the room to land on the rate exactly.
    m_encoder->bit_rate = settings.bitRate - settings.bitRate / 16;
    m_encoder->profile = FF_PROFILE_AAC_LOW;
    m_encoder->time_base = {1, settings.sampleRate};
    m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_BITEXACT;
    const char* refused = "Der AAC-Encoder akzeptiert die Ausgabeeinstellungen nicht.";
    // Perceptual noise substitution replaces a steady tone by noise for a frame
    // or two just after the start, and the two-loop coder drops a fade-in to a
    // third of its level there; 256 kbit/s has the bits to code both as they are.
    checkEncoding(av_opt_set_int(m_encoder->priv_data, "aac_pns", 0, 0), refused);
    checkEncoding(av_opt_set(m_encoder->priv_data, "aac_coder", "fast", 0), refused);
    checkEncoding(avcodec_open2(m_encoder.get(), codec, nullptr), refused);

    AVStream* stream = avformat_new_stream(m_output.get(), nullptr);
    if (!stream)
        checkEncoding(AVERROR(ENOMEM), refused);
    checkEncoding(avcodec_parameters_from_context(stream->codecpar, m_encoder.get()), refused);
    stream->time_base = {1, settings.sampleRate};

    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    if (const int rc = avio_open(&m_output->pb, url.constData(), AVIO_FLAG_WRITE); rc < 0)
        throw PlatformError::fromFfmpeg(rc, QStringLiteral("Die Zieldatei kann nicht geöffnet werden."));
    checkEncoding(avformat_write_header(m_output.get(), nullptr), "Unbekannter Startfehler");

    m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, settings.channelCount, m_encoder->frame_size * 4));
    if (!m_fifo)
        throw PlatformError::fromErrno(ENOMEM);
}

// Changes the samples in place. It needs at least one plane, and the other planes must be no
// shorter than the first.
void AacWriter::write(std::vector<std::vector<float>>& planes, double length, std::int64_t limit)
{
    // With a limit of 1323000 and 1322500 frames written, a block of 1024 gives 500. Once the
    // limit is reached, further blocks are ignored.
    const auto count = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(planes.front().size()),
                                                               limit - m_framesWritten));
    if (count <= 0)
        return;
    std::vector<float*> data;
    for (std::vector<float>& channel : planes)
        data.push_back(channel.data());
    for (int i = 0; i < count; ++i) {
        // Time runs from the selection's start, not the block's, so block borders do not show in
        // the fade. At 44100 Hz, frame 44100 is at 1 s.
        const double t = static_cast<double>(m_framesWritten + i) / m_settings.sampleRate;
        const float gain = fadeGain(t, length, m_settings.fadeInDuration, m_settings.fadeOutDuration);
        for (float* channel : data)
            channel[i] *= gain;
    }
    m_framesWritten += count;
    checkEncoding(av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void**>(data.data()), count),
                  "Ein Audiobuffer wurde abgelehnt.");
    sendFrames(false);
}

// Sends whole encoder frames and leaves the rest for the next block. With a frame size of 1024 and
// 2500 frames stored, two go out and 452 stay; with `all` these follow as a short frame, which the
// encoder accepts only as its last.
void AacWriter::sendFrames(bool all)
{
    const int frameSize = m_encoder->frame_size;
    while (av_audio_fifo_size(m_fifo.get()) >= frameSize || (all && av_audio_fifo_size(m_fifo.get()) > 0)) {
        const int count = std::min(frameSize, av_audio_fifo_size(m_fifo.get()));
        FramePtr frame = makeFrame();
        frame->nb_samples = count;
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = m_settings.sampleRate;
        av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
        frame->pts = m_framesSent;
        checkEncoding(av_frame_get_buffer(frame.get(), 0), "Ein Audiobuffer wurde abgelehnt.");
        checkEncoding(av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void**>(frame->data), count),
                      "Ein Audiobuffer wurde abgelehnt.");
        checkEncoding(avcodec_send_frame(m_encoder.get(), frame.get()), "Ein Audiobuffer wurde abgelehnt.");
        m_framesSent += count;
        // Emptying the encoder after each frame keeps it from refusing the next one with EAGAIN.
        drainPackets();
    }
}

void AacWriter::drainPackets()
{
    AVStream* stream = m_output->streams[0];
    const auto write = [this, stream](AVPacket& packet) {
        // Padding changes the packet's size, so it must precede the muxer, which records that
        // size.
        checkEncoding(m_padder.pad(packet), "Ein Audiobuffer wurde abgelehnt.");
        packet.stream_index = 0;
        av_packet_rescale_ts(&packet, m_encoder->time_base, stream->time_base);
        checkEncoding(av_interleaved_write_frame(m_output.get(), &packet), "Ein Audiobuffer wurde abgelehnt.");
    };
    drainEncoder(m_encoder.get(), m_packet.get(), write);
}

// The order matters: the FIFO's rest, then the null frame that makes the encoder release what it
// holds, then those packets, and only then the trailer with the file's index.
void AacWriter::finish()
{
    sendFrames(true);
    checkEncoding(avcodec_send_frame(m_encoder.get(), nullptr), "Ein Audiobuffer wurde abgelehnt.");
    drainPackets();
    checkEncoding(av_write_trailer(m_output.get()), "Die Zieldatei wurde nicht abgeschlossen.");
    // Closed explicitly because buffered data is written here, and a full disk may show up only
    // now.
    checkEncoding(avio_closep(&m_output->pb), "Die Zieldatei wurde nicht abgeschlossen.");
}

} // namespace

void encodeSelection(const QString& sourcePath, const QString& outputPath, const TimeSelection& selection,
                     const ExportConfiguration& configuration, std::stop_token stop)
{
    throwIfCancelled(stop);
    const EncoderSettings settings = encoderSettings(configuration);
    SelectionReader reader(sourcePath, selection.start(), selection.end(), settings.sampleRate, settings.channelCount,
                           stop);
    const double length = selection.duration();
    const std::int64_t limit = std::llround(length * settings.sampleRate);
    AacWriter writer(outputPath, settings, limit);
    std::vector<std::vector<float>> planes;
    // An early end of the source simply ends the audio; the verifier then
    // refuses the length.
    while (reader.read(planes))
        writer.write(planes, length, limit);
    throwIfCancelled(stop);
    writer.finish();
}

} // namespace belvane::audio
