/*
 * Describes the audio tracks of a file from its headers, then reads packets to learn whether the
 * first track is encrypted and really decodes. All steps share one open input and its read
 * position, so their order matters: the data-rate pass has to seek back over what the decoding
 * trial consumed. That pass reads the whole file and runs only at the depth that asks for it.
 */
#include "BelvaneAudio/media/MediaProbe.h"

#include "BelvaneAudio/media/FfmpegHandles.h"
#include "BelvaneAudio/media/MediaTime.h"
#include "BelvaneAudio/platform/PlatformError.h"

namespace belvane::audio {

namespace {

// Counts packets of the examined stream only, not those of other streams.
constexpr int kPacketsToTryDecoding = 32;

QString formatIdOf(const AVCodecParameters* parameters)
{
    switch (parameters->codec_id) {
    case AV_CODEC_ID_AAC: return QStringLiteral("aac ");
    case AV_CODEC_ID_MP3: return QStringLiteral(".mp3");
    case AV_CODEC_ID_ALAC: return QStringLiteral("alac");
    default: break;
    }
    // A fixed sample size is not proof enough, since some ADPCM codecs have one too; the name must
    // also start with "pcm_". So pcm_s16le becomes "lpcm".
    if (av_get_bits_per_sample(parameters->codec_id) > 0 && avcodec_get_name(parameters->codec_id)
        && QByteArray(avcodec_get_name(parameters->codec_id)).startsWith("pcm_"))
        return QStringLiteral("lpcm");
    return QString::fromUtf8(avcodec_get_name(parameters->codec_id));
}

bool hasProtectedTag(const AVCodecParameters* parameters)
{
    const uint32_t tag = parameters->codec_tag;
    return tag == MKTAG('d', 'r', 'm', 's') || tag == MKTAG('e', 'n', 'c', 'a') || tag == MKTAG('d', 'r', 'm', 'i');
}

// Looks at stream-level data from the container; readFirstPackets looks for the per-packet kind.
bool hasEncryptionInitInfo(const AVStream* stream)
{
    for (int i = 0; i < stream->nb_side_data; ++i) {
        if (stream->side_data[i].type == AV_PKT_DATA_ENCRYPTION_INIT_INFO)
            return true;
    }
    return false;
}

MediaAudioTrack describeTrack(const AVStream* stream)
{
    const AVCodecParameters* p = stream->codecpar;
    MediaAudioTrack track;
    track.formatId = formatIdOf(p);
    track.profile = p->profile;
    track.sampleRate = p->sample_rate;
    track.channelCount = p->ch_layout.nb_channels;
    // Copied, because the extradata is freed with the input.
    if (p->extradata && p->extradata_size > 0)
        track.codecConfiguration = QByteArray(reinterpret_cast<const char*>(p->extradata), p->extradata_size);
    track.declaredBitRate = p->bit_rate;
    // Only a starting value: probeMedia replaces it for the first audio track when it measures.
    track.estimatedDataRate = static_cast<double>(p->bit_rate);
    return track;
}

// Reads the first packets of the audio stream: whether one carries encryption
// info, and whether the decoder makes a frame of them.
struct FirstPackets {
    bool encrypted = false;
    bool decoded = false;
};

FirstPackets readFirstPackets(AVFormatContext* input, int index)
{
    FirstPackets result;
    CodecContextPtr decoder;
    try {
        decoder = openDecoder(input->streams[index]);
    } catch (const PlatformError&) {
        // A missing decoder is no failure here. The packets are still searched for encryption
        // info, and decoded stays false.
        decoder.reset();
    }
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    // Ends at the first decoded frame, so encryption info is looked for only in the packets read
    // up to then.
    for (int seen = 0; seen < kPacketsToTryDecoding && !result.decoded;) {
        // The end of a short file and a read error both just end the trial with what is known so
        // far; a stop still throws.
        if (readMediaPacket(input, packet.get()) < 0)
            break;
        if (packet->stream_index == index) {
            ++seen;
            if (av_packet_get_side_data(packet.get(), AV_PKT_DATA_ENCRYPTION_INFO, nullptr))
                result.encrypted = true;
            // A decoder may take a packet without having a frame ready. The receive call then
            // returns a negative code and the next packet is tried.
            if (decoder && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
                result.decoded = avcodec_receive_frame(decoder.get(), frame.get()) >= 0;
        }
        // av_read_frame overwrites the packet, so its data is released first, also for packets of
        // other streams.
        av_packet_unref(packet.get());
    }
    return result;
}

double measureDataRate(AVFormatContext* input, int index)
{
    const AVStream* stream = input->streams[index];
    // readFirstPackets has already moved the input forward; without the seek its packets would be
    // missing from both sums.
    checkFfmpeg(avformat_seek_file(input, index, INT64_MIN, INT64_MIN, INT64_MIN, 0),
                "Die Datei kann nicht gelesen werden.");
    PacketPtr packet = makePacket();
    std::int64_t bytes = 0;
    std::int64_t duration = 0;
    for (;;) {
        const int rc = readMediaPacket(input, packet.get());
        if (rc == AVERROR_EOF)
            break;
        // Unlike in the decoding trial, an error is thrown here, because a rate from half a file
        // would look valid.
        checkFfmpeg(rc, "Die Datei kann nicht gelesen werden.");
        if (packet->stream_index == index) {
            bytes += packet->size;
            duration += packet->duration;
        }
        av_packet_unref(packet.get());
    }
    const double seconds = secondsOf(duration, stream->time_base);
    // 160000 bytes over 10 seconds give 128000 bits per second. Packets without durations add up
    // to 0 seconds, which gives a rate of 0 instead of a division by zero.
    return seconds > 0 ? static_cast<double>(bytes) * 8.0 / seconds : 0.0;
}

} // namespace

MediaProbeResult probeMedia(const QString& path, const char* formatWhitelist, ProbeDepth depth, std::stop_token stop)
{
    InputFormatContextPtr input = openMediaInput(path, formatWhitelist ? formatWhitelist : kSourceFormats, std::move(stop));
    MediaProbeResult result;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        result.audioTracks.push_back(describeTrack(stream));
        // One protected audio track marks the whole file, even if it is not the first.
        if (hasProtectedTag(stream->codecpar) || hasEncryptionInitInfo(stream))
            result.hasProtectedContent = true;
    }
    // Container durations count in AV_TIME_BASE units, so 2500000 is 2.5 seconds. The first audio
    // stream's own duration replaces this below when it is known.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        result.duration = static_cast<double>(input->duration) / AV_TIME_BASE;
    const int index = firstAudioStreamIndex(input.get());
    if (index < 0)
        return result;
    const AVStream* first = input->streams[index];
    if (first->duration != AV_NOPTS_VALUE && first->duration > 0)
        result.duration = secondsOf(first->duration, first->time_base);
    // Lets the demuxer drop the other streams' packets, for the decoding trial and the data-rate
    // pass alike.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    const FirstPackets packets = readFirstPackets(input.get(), index);
    result.hasProtectedContent = result.hasProtectedContent || packets.encrypted;
    result.isPlayable = packets.decoded && !result.hasProtectedContent;
    // front() is the stream at `index`: tracks were added in stream order, and `index` is the
    // first audio stream.
    if (depth == ProbeDepth::measureDataRate)
        result.audioTracks.front().estimatedDataRate = measureDataRate(input.get(), index);
    return result;
}

} // namespace belvane::audio
