/*
 * Checks an exported file in stages, from container facts to a full decode, and throws at the
 * first stage that fails. verify() wraps the run and settles which exceptions leave it;
 * verifyFile() sets the order, in which later stages rely on what earlier ones established. The
 * file is opened three times: for the container data and the packet count, for the object type,
 * and for the decode. Measured values go to the separate check functions, whose failure text
 * becomes the error.
 */
#include "BelvaneAudio/export/ExportVerifier.h"

#include "BelvaneAudio/export/AacObjectType.h"
#include "BelvaneAudio/export/ExportVerifierChecks.h"
#include "BelvaneAudio/media/FfmpegHandles.h"
#include "BelvaneAudio/media/MediaTime.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

#include <QFileInfo>

#include <cmath>
#include <limits>
#include <optional>
#include <span>

namespace belvane {

using namespace audio;

namespace {

const char* const corruptText =
    "Die Ausgabedatei oder ihre Metadaten sind beschädigt und konnten nicht vollständig geprüft werden.";

[[noreturn]] void fail(const QString& detail)
{
    throw ExportError::verificationFailed(detail);
}

[[noreturn]] void fail(const char* detail)
{
    fail(QString::fromUtf8(detail));
}

// Bridges the check functions, which return a text, to the exceptions used here; an empty optional
// lets the run continue.
void failIf(const std::optional<QString>& failure)
{
    if (failure)
        fail(*failure);
}

// A trial opening whose decoder is dropped at once. A PlatformError counts as "not playable"; any
// other exception passes through.
bool canOpenDecoder(const AVStream* stream)
{
    try {
        openDecoder(stream);
        return true;
    } catch (const PlatformError&) {
        return false;
    }
}

// The duration of the first audio track after its edit list, else the container's.
double assetDuration(const AVFormatContext* input, const AVStream* stream)
{
    // The stream's duration is in its own time base: 441000 ticks at 1/44100 are 10 s. The
    // container's is in AV_TIME_BASE units, microseconds.
    if (stream && stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return secondsOf(stream->duration, stream->time_base);
    if (input->duration != AV_NOPTS_VALUE)
        return static_cast<double>(input->duration) / AV_TIME_BASE;
    // NaN stands for an unknown duration and is turned down by the finiteness test in
    // durationFailure().
    return std::numeric_limits<double>::quiet_NaN();
}

int audioTrackCount(const AVFormatContext* input)
{
    int count = 0;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        count += input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? 1 : 0;
    return count;
}

// The object type as the file stores it, read through an opening of its own.
void checkObjectType(const QString& path, std::stop_token stop)
{
    InputFormatContextPtr input;
    try {
        input = openMediaInput(path, kExportFormats, stop);
    } catch (const PlatformError&) {
        fail("Das AAC-Profil konnte nicht gelesen werden.");
    }
    const int index = firstAudioStreamIndex(input.get());
    // A file without an audio stream leaves this null and ends in the same failure as a missing
    // configuration.
    const AVCodecParameters* parameters = index >= 0 ? input->streams[index]->codecpar : nullptr;
    if (!parameters || parameters->extradata_size <= 0 || !parameters->extradata)
        fail("Die AAC-Codec-Konfiguration fehlt.");
    const std::span configuration(parameters->extradata, static_cast<std::size_t>(parameters->extradata_size));
    // 2 is AAC LC. Other types are refused, even though their codec id is the same AAC and they
    // pass the codec test in verifyFile().
    if (aacObjectType(configuration) != 2)
        fail("Das AAC-Profil ist nicht AAC-LC.");
}

// Bits per second over the media duration of all packets (the priming frame
// included), which is what a constant-rate encoder aims at.
float estimatedDataRate(AVFormatContext* input, int index)
{
    // Reads the input up to its end, so the caller cannot take further packets from it without
    // seeking; the decode therefore uses a fresh opening.
    PacketPtr packet = makePacket();
    std::int64_t bytes = 0;
    std::int64_t ticks = 0;
    while (readMediaPacket(input, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            // Adds up payload sizes alone, without container overhead. For example, 320000 bytes
            // over 10 s give 256000 bit/s.
            bytes += packet->size;
            ticks += packet->duration;
        }
        av_packet_unref(packet.get());
    }
    const double seconds = secondsOf(ticks, input->streams[index]->time_base);
    // Written as a negation so that NaN is caught along with zero. The NaN returned here fails
    // bitRateFailure().
    if (!(seconds > 0))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(static_cast<double>(bytes) * 8.0 / seconds);
}

struct DecodeResult {
    std::int64_t frames = 0;
    double sampleRate = 0;
    std::int64_t channelCount = 0;
};

// Unlike canOpenDecoder(), which only answers whether decoding could start, this returns a decoder
// set to stop at damage. Each failure throws, so the caller gets an opened decoder with a positive
// sample rate and at least one channel.
CodecContextPtr openStrictDecoder(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        fail("Das Decoderformat ist ungültig.");
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        fail("Die Ausgabedatei lässt sich nicht decodieren.");
    // Tells the decoder the unit of the packet timestamps, which it cannot know from the codec
    // parameters.
    decoder->pkt_timebase = stream->time_base;
    // Bitstream damage must surface as an error, not as concealed silence.
    decoder->err_recognition |= AV_EF_EXPLODE;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        fail("Die Ausgabedatei lässt sich nicht decodieren.");
    if (decoder->sample_rate <= 0 || decoder->ch_layout.nb_channels == 0)
        fail("Das Decoderformat ist ungültig.");
    return decoder;
}

// Receives every frame the decoder holds; false on a decode error.
bool receiveFrames(AVCodecContext* decoder, AVFrame* frame, std::int64_t& decoded)
{
    for (;;) {
        const int rc = avcodec_receive_frame(decoder, frame);
        // EAGAIN means the decoder wants another packet, EOF that it has been flushed; both are
        // normal ends of this loop.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        // Counts samples per channel, the same unit as the stated length it is compared with.
        decoded += frame->nb_samples;
        av_frame_unref(frame);
    }
}

// Decodes until the stated length is reached and reports how much came out and in what format.
// Running out of packets early is no error yet, since the decoder may still hold frames; falling
// short after the flush is.
DecodeResult decodeWholeFile(const QString& path, std::stop_token stop)
{
    const char* undecodable = "Die Ausgabedatei lässt sich nicht decodieren.";
    InputFormatContextPtr input;
    try {
        input = openMediaInput(path, kExportFormats, stop);
    } catch (const PlatformError&) {
        fail(undecodable);
    }
    const int index = firstAudioStreamIndex(input.get());
    if (index < 0)
        fail(undecodable);
    const AVStream* stream = input->streams[index];
    CodecContextPtr decoder = openStrictDecoder(stream);
    // The length the container states, in the decoder's sample frames.
    const std::int64_t length = av_rescale_q(stream->duration, stream->time_base, {1, decoder->sample_rate});

    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    std::int64_t decoded = 0;
    while (decoded < length) {
        // Checked once per packet, so a stop request need not wait for the whole file.
        throwIfCancelled(stop);
        const int rc = readMediaPacket(input.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            fail(undecodable);
        if (packet->stream_index == index) {
            const int sent = avcodec_send_packet(decoder.get(), packet.get());
            // The packet is released before the result is examined, so the failing path leaves
            // nothing behind in it.
            av_packet_unref(packet.get());
            if (sent < 0 || !receiveFrames(decoder.get(), frame.get(), decoded))
                fail(undecodable);
        } else {
            av_packet_unref(packet.get());
        }
    }
    if (decoded < length) {
        // A null packet starts draining: the decoder gives out the frames it has held back, which
        // may be just what is missing from the length.
        avcodec_send_packet(decoder.get(), nullptr);
        if (!receiveFrames(decoder.get(), frame.get(), decoded))
            fail(undecodable);
    }
    if (decoded < length)
        fail("Der Decoder hat die Datei nicht vollständig gelesen.");
    // Reads stop at the stated length, as a reader capped at it would.
    return {std::min(decoded, length), static_cast<double>(decoder->sample_rate), decoder->ch_layout.nb_channels};
}

ExportVerification verifyFile(const QString& path, const ExportExpectation& expected, std::stop_token stop)
{
    InputFormatContextPtr input = openMediaInput(path, kExportFormats, stop);
    const int index = firstAudioStreamIndex(input.get());
    const AVStream* stream = index >= 0 ? input->streams[index] : nullptr;
    const bool isPlayable = stream && canOpenDecoder(stream);
    const double duration = assetDuration(input.get(), stream);
    // Must come before `stream` is dereferenced: without an audio stream isPlayable is false, so
    // this throws and the pointer below is known to be valid.
    failIf(durationFailure(isPlayable, duration, audioTrackCount(input.get()), expected));

    const AVCodecParameters* parameters = stream->codecpar;
    if (parameters->codec_id == AV_CODEC_ID_NONE)
        fail("Die Audioformatbeschreibung fehlt.");
    if (parameters->codec_id != AV_CODEC_ID_AAC)
        fail("Der Codec ist nicht AAC-LC.");
    checkObjectType(path, stop);
    const auto sampleRate = static_cast<double>(parameters->sample_rate);
    const std::int64_t channelCount = parameters->ch_layout.nb_channels;
    // These are the container's stated values. The decoder's own rate and channel count are
    // compared again after the decode.
    failIf(sampleRateFailure(sampleRate, expected));
    failIf(channelCountFailure(channelCount, expected));

    // Placed after the cheap header checks, as it reads through the whole file.
    const float dataRate = estimatedDataRate(input.get(), index);
    failIf(bitRateFailure(dataRate, expected));

    const QFileInfo file(path);
    if (!file.isFile() || file.size() <= 0)
        fail("Die Ausgabedatei ist leer.");

    const DecodeResult decoded = decodeWholeFile(path, stop);
    // Takes the container's duration as well as the expectation, so that stated and decoded length
    // are held against each other.
    failIf(decodedProfileFailure(decoded.frames, decoded.sampleRate, decoded.channelCount, duration, expected));

    // Reached once all checks have passed. The bit rate reported is the measured one, rounded, not
    // the one asked for.
    return ExportVerification{QUrl::fromLocalFile(file.absoluteFilePath()), duration,
                              QStringLiteral("AAC-LC / MPEG-4"), sampleRate, channelCount,
                              std::llround(static_cast<double>(dataRate)), file.size(), true};
}

} // namespace

ExportVerification ExportVerifier::verify(const QString& path, double expectedMaximumDuration,
                                          double expectedSampleRate, std::int64_t expectedBitRate,
                                          std::int64_t expectedChannelCount, std::stop_token stop)
{
    throwIfCancelled(stop);
    const ExportExpectation expected{expectedMaximumDuration, expectedSampleRate, expectedBitRate,
                                     expectedChannelCount};
    // ExportError and Cancelled are rethrown ahead of the catch-all, which would otherwise turn a
    // specific failure text or a cancellation into the general "corrupt" message. What is left,
    // such as a PlatformError from opening the file, becomes that message.
    try {
        return verifyFile(path, expected, stop);
    } catch (const ExportError&) {
        throw;
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        fail(corruptText);
    }
}

} // namespace belvane
