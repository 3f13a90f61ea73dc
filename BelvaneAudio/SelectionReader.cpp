/*
 * Decodes the part of an audio file between two times and hands it out as planar float samples at
 * a requested rate and channel count. The constructor opens file, decoder and resampler, turns the
 * times into frame numbers at the source's rate and, where it can, seeks close to the start. Then
 * read() pulls packets until there is output: readPacket feeds the decoder, receiveDecoded empties
 * it, takeFrame cuts frames to the selection and resample converts them. sourceEnded and flushed
 * carry the end of the selection from one call to the next.
 */
#include "BelvaneAudio/SelectionReader.h"

#include "BelvaneAudio/FfmpegHandles.h"
#include "BelvaneAudio/PlatformError.h"
#include "BelvaneCore/Cancelled.h"
#include "BelvaneCore/ExportError.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstring>

namespace belvane::audio {

namespace {

// How much audio before the selection is decoded so that the decoder settles
// (an MP3 frame draws on up to nine earlier ones through its bit reservoir).
constexpr double warmupSeconds = 0.5;

[[noreturn]] void failReading()
{
    throw ExportError::encodingFailed(QStringLiteral("Die Quelle wurde nicht vollständig gelesen."));
}

} // namespace

struct SelectionReader::State {
    std::stop_token stop;
    int outputRate = 0;
    int outputChannels = 0;
    InputFormatContextPtr input;
    int streamIndex = -1;
    CodecContextPtr decoder;
    SwrContextPtr resampler;
    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();

    // timeBase is the unit of the stream's timestamps, frameBase one sample frame at the source's
    // rate. startTime is in the first unit, the positions after it are in the second.
    AVRational timeBase{1, 1};
    AVRational frameBase{1, 1};
    std::int64_t startTime = 0;
    // The selection is half open: startFrame belongs to it, endFrame does not.
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    // Packets that end at or before this frame are dropped without decoding. It is zero or
    // negative when the selection starts within the first half second.
    std::int64_t skipBefore = 0;
    // Where a decoded frame is taken to begin if it has no timestamp of its own.
    std::int64_t nextFramePosition = 0;
    bool sourceEnded = false;
    bool flushed = false;

    void openResampler();
    void positionBeforeStart();
    void readPacket(std::vector<std::vector<float>>& planes);
    bool receiveDecoded(std::vector<std::vector<float>>& planes);
    void takeFrame(const AVFrame& frame, std::vector<std::vector<float>>& planes);
    void resample(const std::uint8_t** input, int count, std::vector<std::vector<float>>& planes);
};

SelectionReader::SelectionReader(const QString& path, double start, double end, int outputRate, int outputChannels,
                                 std::stop_token stop)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.stop = std::move(stop);
    s.outputRate = outputRate;
    s.outputChannels = outputChannels;
    s.input = openMediaInput(path, kSourceFormats);
    s.streamIndex = firstAudioStreamIndex(s.input.get());
    if (s.streamIndex < 0)
        throw ExportError(ExportError::Kind::selectionInvalid);
    const AVStream* stream = s.input->streams[s.streamIndex];
    // Cover art and other tracks are never read.
    for (unsigned i = 0; i < s.input->nb_streams; ++i) {
        if (static_cast<int>(i) != s.streamIndex)
            s.input->streams[i]->discard = AVDISCARD_ALL;
    }
    s.decoder = openDecoder(stream);
    const int rate = s.decoder->sample_rate;
    if (rate <= 0 || s.decoder->ch_layout.nb_channels <= 0)
        throw ExportError(ExportError::Kind::selectionInvalid);
    s.timeBase = stream->time_base;
    s.frameBase = {1, rate};
    s.startTime = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    s.startFrame = std::llround(start * rate);
    s.endFrame = std::llround(end * rate);
    // At 44100 Hz a start of 10 s gives startFrame 441000 and skipBefore 441000 - 22050 = 418950.
    s.skipBefore = s.startFrame - std::llround(warmupSeconds * rate);
    s.openResampler();
    s.positionBeforeStart();
}

SelectionReader::~SelectionReader() = default;

int SelectionReader::sourceRate() const
{
    return m_state->decoder->sample_rate;
}

int SelectionReader::sourceChannels() const
{
    return m_state->decoder->ch_layout.nb_channels;
}

void SelectionReader::State::openResampler()
{
    AVChannelLayout inputLayout{};
    // An unspecified order tells only the number of channels; the default layout for that number
    // gives the resampler speaker positions to mix from.
    if (decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inputLayout, decoder->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inputLayout, &decoder->ch_layout);
    AVChannelLayout outputLayout{};
    av_channel_layout_default(&outputLayout, outputChannels);
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &outputLayout, AV_SAMPLE_FMT_FLTP, outputRate, &inputLayout,
                                       decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    resampler.reset(raw);
    if (rc < 0)
        throw ExportError::encodingFailed(QStringLiteral("Die Audiospur kann nicht gelesen werden."));
    if (decoder->ch_layout.nb_channels == 1) {
        // Every output channel gets the mono signal at full level (swresample
        // would lower it by 3 dB).
        const std::vector<double> matrix(static_cast<std::size_t>(outputChannels), 1.0);
        // One row per output channel with a single input column, hence the stride of 1. The matrix
        // has to be set before swr_init, which prepares the mixing from it.
        swr_set_matrix(resampler.get(), matrix.data(), 1);
    }
    if (swr_init(resampler.get()) < 0)
        throw ExportError::encodingFailed(QStringLiteral("Die Audiospur kann nicht gelesen werden."));
}

void SelectionReader::State::positionBeforeStart()
{
    // MP3 seeking is an estimate; its packets are found by demuxing on from the
    // start instead (cheap), and only the packets near the start are decoded.
    if (std::strcmp(input->iformat->name, "mp3") == 0 || skipBefore <= 0)
        return;
    // A stream need not begin at timestamp zero, so startTime is added here and subtracted again
    // wherever a timestamp becomes a frame number. The backward flag asks for a point at or before
    // the target, which keeps the warm-up from being cut short.
    const std::int64_t target = startTime + av_rescale_q(skipBefore, frameBase, timeBase);
    if (av_seek_frame(input.get(), streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        failReading();
    avcodec_flush_buffers(decoder.get());
}

bool SelectionReader::read(std::vector<std::vector<float>>& planes)
{
    State& s = *m_state;
    planes.assign(static_cast<std::size_t>(s.outputChannels), {});
    // A packet may yield nothing, because it lies before the selection or because the resampler
    // holds samples back, so the loop runs until there is output. Cancellation is checked before
    // each packet.
    while (planes.front().empty()) {
        throwIfCancelled(s.stop);
        if (!s.sourceEnded) {
            s.readPacket(planes);
            continue;
        }
        if (s.flushed)
            return false;
        s.flushed = true;
        // Null input makes the resampler release the samples it still holds. If there are none,
        // the next round returns false and leaves the planes empty.
        s.resample(nullptr, 0, planes);
    }
    return true;
}

void SelectionReader::State::readPacket(std::vector<std::vector<float>>& planes)
{
    const int rc = av_read_frame(input.get(), packet.get());
    if (rc == AVERROR_EOF) {
        // The null packet makes the decoder give out the frames it has held back. sourceEnded is
        // set only after that, since receiveDecoded would otherwise discard them.
        avcodec_send_packet(decoder.get(), nullptr);
        if (!receiveDecoded(planes))
            failReading();
        sourceEnded = true;
        return;
    }
    if (rc < 0)
        failReading();
    if (packet->stream_index != streamIndex) {
        av_packet_unref(packet.get());
        return;
    }
    // With startFrame 441000 and skipBefore 418950, a packet ending at 418000 is dropped, one
    // ending at 430000 is decoded as warm-up, and one ending at 441500 has to decode without
    // error. A packet without a timestamp is decoded and held to the same standard as the
    // selection.
    bool warmup = false;
    if (packet->pts != AV_NOPTS_VALUE) {
        const std::int64_t packetEnd = av_rescale_q(packet->pts + packet->duration - startTime, timeBase, frameBase);
        warmup = packetEnd <= startFrame;
        if (packetEnd <= skipBefore) {
            av_packet_unref(packet.get());
            return;
        }
    }
    const int sent = avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    // A warm-up packet may lack the data it refers back to; only damage inside
    // the selection counts.
    if ((sent < 0 || !receiveDecoded(planes)) && !warmup)
        failReading();
}

// Receives until the decoder wants more input or is drained, so that it can accept the next
// packet. Returns false on a decoding error. Once the selection has ended, further frames are
// still received but not used.
bool SelectionReader::State::receiveDecoded(std::vector<std::vector<float>>& planes)
{
    for (;;) {
        const int rc = avcodec_receive_frame(decoder.get(), frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        if (!sourceEnded)
            takeFrame(*frame, planes);
        av_frame_unref(frame.get());
    }
}

// Passes on only the part of a frame inside the selection. With startFrame 1000, a frame of 1024
// samples at position 600 ends at 1624; its first 400 samples are skipped and 624 go to the
// resampler.
void SelectionReader::State::takeFrame(const AVFrame& decoded, std::vector<std::vector<float>>& planes)
{
    std::int64_t position = nextFramePosition;
    if (decoded.best_effort_timestamp != AV_NOPTS_VALUE)
        position = av_rescale_q(decoded.best_effort_timestamp - startTime, timeBase, frameBase);
    // Updated before the early return below, so that frames ahead of the selection also move the
    // position on for a successor without a timestamp.
    nextFramePosition = position + decoded.nb_samples;
    if (nextFramePosition >= endFrame)
        sourceEnded = true;
    const std::int64_t from = std::max(startFrame, position);
    const std::int64_t to = std::min(endFrame, nextFramePosition);
    if (to <= from)
        return;

    const int channels = decoded.ch_layout.nb_channels;
    const auto format = static_cast<AVSampleFormat>(decoded.format);
    const auto bytes = static_cast<std::size_t>(av_get_bytes_per_sample(format));
    const auto offset = static_cast<std::size_t>(from - position);
    std::vector<const std::uint8_t*> sourcePlanes;
    // The offset counts sample frames. In a planar format that is one sample per plane; in an
    // interleaved one a step covers all channels, so it is multiplied by their number.
    if (av_sample_fmt_is_planar(format)) {
        for (int c = 0; c < channels; ++c)
            sourcePlanes.push_back(decoded.extended_data[c] + offset * bytes);
    } else {
        sourcePlanes.push_back(decoded.extended_data[0] + offset * bytes * static_cast<std::size_t>(channels));
    }
    resample(sourcePlanes.data(), static_cast<int>(to - from), planes);
}

// Appends to the planes, because one packet can decode to several frames. Each plane first grows
// by the upper bound swresample names and then shrinks to what was really produced; at the end all
// planes have equal length.
void SelectionReader::State::resample(const std::uint8_t** source, int count, std::vector<std::vector<float>>& planes)
{
    const int capacity = swr_get_out_samples(resampler.get(), count);
    if (capacity <= 0)
        return;
    const std::size_t have = planes.front().size();
    std::vector<std::uint8_t*> targets;
    for (std::vector<float>& channel : planes) {
        channel.resize(have + static_cast<std::size_t>(capacity));
        targets.push_back(reinterpret_cast<std::uint8_t*>(channel.data() + have));
    }
    const int produced = swr_convert(resampler.get(), targets.data(), capacity, source, count);
    if (produced < 0)
        failReading();
    for (std::vector<float>& channel : planes)
        channel.resize(have + static_cast<std::size_t>(produced));
}

} // namespace belvane::audio
