/*
 * Hands out a file's audio as planar float frames, counted from the first one presented, and seeks
 * so that the same frame number means the same audio as in a decode from the start. Packets pass
 * through the decoder into one pending frame, which reads and skips use up by an offset before the
 * next is fetched. MP3 files, and streams without a stated duration, are demuxed once beforehand
 * to count frames and note byte positions. Seeks in MP3 files use these positions, others the
 * container's timestamps; both start decoding early and drop the surplus.
 */
#include "BelvaneAudio/media/AudioFileReader.h"

#include "BelvaneAudio/media/FfmpegHandles.h"
#include "BelvaneAudio/platform/PlatformError.h"

extern "C" {
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace belvane::audio {

namespace {

constexpr const char* kReadFailed = "Die Audiodatei kann nicht gelesen werden.";
constexpr const char* kNoAudio = "Die Datei enthält keine Audiospur.";
// Frames decoded before a seek target so that a decoder with memory (the MP3
// bit reservoir, AAC's overlapping windows) has settled when the target comes.
constexpr std::int64_t kSeekPreroll = 16384;
// One MP3 seek point per this many packets.
constexpr std::int64_t kIndexStride = 16;
constexpr unsigned kStretchIndexBytes = 16384;

// Points are stored in file order, so firstFrame does not fall from one to the next; the binary
// search in seekMp3 relies on that.
struct SeekPoint {
    std::int64_t bytePosition = 0;
    std::int64_t firstFrame = 0; // presented frame at which the packet starts; negative inside the encoder delay
};

struct DemuxCount {
    // Stays -1 when there is no audio stream with a sample rate, as opposed to 0 for a track
    // without frames.
    std::int64_t frames = -1;
    std::vector<SeekPoint> seekPoints;
};

// Adds up packet durations without decoding and subtracts the samples marked to be skipped. 1000
// packets of 1152 frames, with 1105 skipped at the start and 700 at the end, give 1150195.
DemuxCount demuxCount(const QString& path, const char* formats, std::stop_token stop)
{
    InputFormatContextPtr input = openMediaInput(path, formats, std::move(stop));
    const int index = firstAudioStreamIndex(input.get());
    if (index < 0)
        return {};
    AVStream* stream = input->streams[index];
    const int rate = stream->codecpar->sample_rate;
    if (rate <= 0)
        return {};
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    PacketPtr packet = makePacket();
    DemuxCount result;
    std::int64_t rawFrames = 0;
    std::int64_t skipped = 0;
    std::int64_t leadingSkip = 0;
    std::int64_t packetNumber = 0;
    for (;;) {
        const int rc = readMediaPacket(input.get(), packet.get());
        if (rc == AVERROR_EOF)
            break;
        checkFfmpeg(rc, kReadFailed);
        if (packet->stream_index == index) {
            std::size_t sideSize = 0;
            const uint8_t* skip = av_packet_get_side_data(packet.get(), AV_PKT_DATA_SKIP_SAMPLES, &sideSize);
            // The side data begins with two little-endian 32-bit counts: samples to drop at the
            // packet's start, then at its end. Shorter data counts as none.
            const std::int64_t start = skip && sideSize >= 8 ? AV_RL32(skip) : 0;
            const std::int64_t end = skip && sideSize >= 8 ? AV_RL32(skip + 4) : 0;
            if (packetNumber == 0)
                leadingSkip = start;
            // A negative position means the demuxer does not know it, and such a packet gives no
            // point. With 1152 frames per packet and a leading skip of 1105, packet 0 is noted at
            // -1105 and packet 16 at 17327.
            if (packetNumber % kIndexStride == 0 && packet->pos >= 0)
                result.seekPoints.push_back({packet->pos, rawFrames - leadingSkip});
            // From stream ticks to frames: in a time base of 1/14112000 at 44100 Hz, 368640 ticks
            // are 1152 frames.
            rawFrames += av_rescale_q(packet->duration, stream->time_base, AVRational {1, rate});
            skipped += start + end;
            ++packetNumber;
        }
        av_packet_unref(packet.get());
    }
    result.frames = std::max<std::int64_t>(0, rawFrames - skipped);
    return result;
}

} // namespace

// All that belongs to one open file. `pending` owns nothing: it points to `decoded` or `converted`
// and holds until the next nextFrame() or open(). `position` is the presented frame the next read
// starts at.
struct AudioFileReader::State {
    QString path;
    std::string formats;
    std::stop_token stop;
    InputFormatContextPtr input;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    CodecContextPtr decoder;
    SwrContextPtr converter;
    PacketPtr packet;
    FramePtr decoded;
    FramePtr converted;
    double rate = 0;
    int channels = 0;
    std::int64_t length = 0;
    std::int64_t position = 0;
    bool isMp3 = false;
    // Shared by the readers that another() makes.
    std::shared_ptr<const std::vector<SeekPoint>> seekPoints = std::make_shared<std::vector<SeekPoint>>();
    // The frame being handed out and how far into it the reads are.
    AVFrame* pending = nullptr;
    std::int64_t pendingOffset = 0;
    bool sentFlush = false;
    // Timestamp of the first frame from the start: frame n is at firstPts + n.
    std::int64_t firstPts = 0;
    // After an MP3 seek the packets carry our own exact timestamps.
    bool rewritingTimestamps = false;
    // Presented frame at which the next packet starts; it has a meaning only while timestamps are
    // rewritten.
    std::int64_t nextPacketFrame = 0;

    void open();
    void reopen();
    void takeFirstTimestamp();
    bool nextFrame();
    void convert();
    // Zero means that nextFrame() must run before more samples can be taken.
    std::int64_t pendingFrames() const { return pending ? pending->nb_samples - pendingOffset : 0; }
    std::int64_t frameIndexOf(const AVFrame* frame) const;
    void skipFrames(std::int64_t count);
    void seekMp3(std::int64_t target);
    void seekByTimestamp(std::int64_t target);
    void discardUntil(std::int64_t target);
};

// Sets up demuxer and decoder and resets the reading state. `length` and `seekPoints` are left
// alone, so a reopen keeps them.
void AudioFileReader::State::open()
{
    input = openMediaInput(path, formats.c_str(), stop);
    streamIndex = firstAudioStreamIndex(input.get());
    if (streamIndex < 0)
        throw PlatformError::fromFfmpeg(AVERROR_STREAM_NOT_FOUND, QString::fromUtf8(kNoAudio));
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    stream = input->streams[streamIndex];
    decoder = openDecoder(stream);
    packet = makePacket();
    decoded = makeFrame();
    converted = makeFrame();
    // A converter is made for the sample format of the first frame it meets, so it must not
    // outlive the decoder.
    converter.reset();
    pending = nullptr;
    pendingOffset = 0;
    sentFlush = false;
    rewritingTimestamps = false;
    position = 0;
    rate = decoder->sample_rate;
    channels = decoder->ch_layout.nb_channels;
    // Tells the container, not the codec: MP3 audio inside another container is sought by
    // timestamp.
    isMp3 = std::strcmp(input->iformat->name, "mp3") == 0;
}

// Returns to frame 0 by opening the file anew, the fallback when a seek cannot tell where it
// landed. The first frame is left pending.
void AudioFileReader::State::reopen()
{
    decoder.reset();
    input.reset();
    open();
    takeFirstTimestamp();
}

// The frame decoded here stays pending at offset 0, so the next read starts with it and nothing is
// lost.
void AudioFileReader::State::takeFirstTimestamp()
{
    if (nextFrame())
        firstPts = pending->pts == AV_NOPTS_VALUE ? 0 : pending->pts;
}

// Presented frame at which a decoded frame starts. With firstPts 1024 and one tick per frame, a
// timestamp of 45124 gives 44100. A missing timestamp gives -1, which discardUntil handles like a
// start before frame 0.
std::int64_t AudioFileReader::State::frameIndexOf(const AVFrame* frame) const
{
    const std::int64_t pts = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        return -1;
    const AVRational perFrame {1, static_cast<int>(rate)};
    // Rewritten timestamps already count from presented frame 0, so firstPts must not be
    // subtracted.
    if (rewritingTimestamps)
        return av_rescale_q(pts, stream->time_base, perFrame);
    return av_rescale_q(pts - firstPts, stream->time_base, perFrame);
}

void AudioFileReader::State::convert()
{
    // Buffers and copies are laid out for the channel count found on opening, so a change within
    // the stream is refused.
    if (decoded->ch_layout.nb_channels != channels)
        throw PlatformError::fromFfmpeg(AVERROR_INVALIDDATA, QString::fromUtf8(kReadFailed));
    if (decoded->format == AV_SAMPLE_FMT_FLTP) {
        // Already planar float: the decoder's frame is used directly, without a copy.
        pending = decoded.get();
        return;
    }
    if (!converter) {
        SwrContext* raw = nullptr;
        // Input and output share rate and layout, so just the sample format changes and the
        // converter holds no samples back.
        checkFfmpeg(swr_alloc_set_opts2(&raw, &decoded->ch_layout, AV_SAMPLE_FMT_FLTP, decoded->sample_rate,
                                        &decoded->ch_layout, static_cast<AVSampleFormat>(decoded->format),
                                        decoded->sample_rate, 0, nullptr),
                    kReadFailed);
        converter.reset(raw);
        checkFfmpeg(swr_init(converter.get()), kReadFailed);
    }
    av_frame_unref(converted.get());
    converted->format = AV_SAMPLE_FMT_FLTP;
    converted->nb_samples = decoded->nb_samples;
    converted->sample_rate = decoded->sample_rate;
    checkFfmpeg(av_channel_layout_copy(&converted->ch_layout, &decoded->ch_layout), kReadFailed);
    checkFfmpeg(av_frame_get_buffer(converted.get(), 0), kReadFailed);
    const int done = checkFfmpeg(swr_convert(converter.get(), converted->extended_data, decoded->nb_samples,
                                             const_cast<const uint8_t**>(decoded->extended_data),
                                             decoded->nb_samples),
                                 kReadFailed);
    converted->nb_samples = done;
    // frameIndexOf reads the pending frame, so the timestamps have to move along with the samples.
    converted->pts = decoded->pts;
    converted->best_effort_timestamp = decoded->best_effort_timestamp;
    pending = converted.get();
}

// Makes the next decoded frame pending; false once the decoder has ended.
bool AudioFileReader::State::nextFrame()
{
    // Cleared first because avcodec_receive_frame overwrites the frame this may point to.
    pending = nullptr;
    pendingOffset = 0;
    for (;;) {
        int rc = avcodec_receive_frame(decoder.get(), decoded.get());
        if (rc == 0) {
            convert();
            if (pending->nb_samples > 0)
                return true;
            // Empty frames are passed over, so a true result means at least one sample is pending.
            continue;
        }
        if (rc == AVERROR_EOF)
            return false;
        // A damaged frame is skipped, as FFmpeg's own tools do.
        if (rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA)
            checkFfmpeg(rc, kReadFailed);
        // After the flush no input is left to feed, so a decoder without a frame has ended.
        if (sentFlush)
            return false;
        rc = readMediaPacket(input.get(), packet.get());
        if (rc == AVERROR_EOF) {
            sentFlush = true;
            // The null packet makes the decoder release the frames it still holds.
            checkFfmpeg(avcodec_send_packet(decoder.get(), nullptr), kReadFailed);
            continue;
        }
        checkFfmpeg(rc, kReadFailed);
        if (packet->stream_index != streamIndex) {
            av_packet_unref(packet.get());
            continue;
        }
        if (rewritingTimestamps) {
            // Side data from the demuxer's own (estimated) timeline would trim at the wrong place.
            av_packet_free_side_data(packet.get());
            // Numbers the packets from the seek point by their durations: after 17327, a packet of
            // 1152 frames moves the next to 18479.
            packet->pts = packet->dts = av_rescale_q(nextPacketFrame, AVRational {1, static_cast<int>(rate)},
                                                     stream->time_base);
            nextPacketFrame += av_rescale_q(packet->duration, stream->time_base,
                                            AVRational {1, static_cast<int>(rate)});
        }
        rc = avcodec_send_packet(decoder.get(), packet.get());
        // The decoder keeps its own reference, so the packet can be reused at once.
        av_packet_unref(packet.get());
        // A damaged packet costs its own audio, not the whole read.
        if (rc < 0 && rc != AVERROR_INVALIDDATA)
            checkFfmpeg(rc, kReadFailed);
    }
}

// Advances by decoding without copying. With 300 frames pending and 1000 to skip, it uses up the
// 300 and takes 700 from the frames after them. If the stream ends first, `position` stays where
// the audio ended.
void AudioFileReader::State::skipFrames(std::int64_t count)
{
    while (count > 0) {
        if (pendingFrames() == 0 && !nextFrame())
            return;
        const std::int64_t n = std::min(count, pendingFrames());
        pendingOffset += n;
        position += n;
        count -= n;
    }
}

// Drops decoded frames before `target` by their timestamps; the reads go on from `target`.
void AudioFileReader::State::discardUntil(std::int64_t target)
{
    while (nextFrame()) {
        const std::int64_t start = frameIndexOf(pending);
        // Without a usable index the landing place is unknown, so the target is counted off from
        // the file's start. A seek point inside the encoder delay also leads here, as its frame
        // starts below 0.
        if (start < 0) {
            reopen();
            skipFrames(target);
            return;
        }
        const std::int64_t end = start + pending->nb_samples;
        // For target 50000, a frame covering 48500 to 49652 is dropped. The next, starting at
        // 49652, is kept with offset 348.
        if (end <= target)
            continue;
        pendingOffset = std::max<std::int64_t>(0, target - start);
        // If the first frame after a gap starts past the target, the position names that frame,
        // not the one asked for.
        position = std::max(start, target);
        return;
    }
    // The decoder ended before the target, so later reads find no frames.
    position = target;
}

// Jumps to the last noted packet that lies at least the preroll before the target. For target
// 100000 the wanted frame is 83616; with points at 72623 and 91055, decoding starts at 72623.
void AudioFileReader::State::seekMp3(std::int64_t target)
{
    const std::int64_t wanted = target - kSeekPreroll;
    // Finds the first point after the wanted frame; the one before it is the point to use.
    auto point = std::upper_bound(seekPoints->begin(), seekPoints->end(), wanted,
                                  [](std::int64_t frame, const SeekPoint& p) { return frame < p.firstFrame; });
    // No point early enough, or a target within the preroll: decoding from the start is needed
    // anyway.
    if (point == seekPoints->begin() || wanted <= 0) {
        reopen();
        skipFrames(target);
        return;
    }
    --point;
    checkFfmpeg(av_seek_frame(input.get(), streamIndex, point->bytePosition, AVSEEK_FLAG_BYTE), kReadFailed);
    // Drops frames and decoder memory from the old place, which would otherwise mix into the new
    // one.
    avcodec_flush_buffers(decoder.get());
    sentFlush = false;
    rewritingTimestamps = true;
    // The packet read next is the one this point was noted for, so its frame number is known
    // exactly.
    nextPacketFrame = point->firstFrame;
    discardUntil(target);
}

void AudioFileReader::State::seekByTimestamp(std::int64_t target)
{
    const std::int64_t from = target - kSeekPreroll;
    if (from <= 0) {
        // Only a decode from the start applies the encoder delay the same way.
        reopen();
        skipFrames(target);
        return;
    }
    // Frames back to stream ticks, with the offset that frameIndexOf takes off again.
    const std::int64_t ts = firstPts + av_rescale_q(from, AVRational {1, static_cast<int>(rate)}, stream->time_base);
    // With the target as the upper bound the demuxer must land at or before it; a later landing
    // would lose frames. If it cannot, decoding from the start is slower but reaches the same
    // frame.
    if (avformat_seek_file(input.get(), streamIndex, INT64_MIN, ts, ts, 0) < 0) {
        reopen();
        skipFrames(target);
        return;
    }
    avcodec_flush_buffers(decoder.get());
    sentFlush = false;
    discardUntil(target);
}

// Opens the file, settles its length and decodes the first frame. A null whitelist stands for
// kSourceFormats.
AudioFileReader::AudioFileReader(const QString& path, const char* formatWhitelist, std::stop_token stop)
    : m_state(std::make_unique<State>())
{
    m_state->path = path;
    m_state->stop = std::move(stop);
    m_state->formats = formatWhitelist ? formatWhitelist : kSourceFormats;
    m_state->open();
    State& s = *m_state;
    // Without a rate no frame number can be computed, so the reader stays at length 0 and callers
    // have to check for it.
    if (s.rate <= 0 || s.channels <= 0) {
        s.length = 0;
        return;
    }
    // An MP3's stated duration may be an estimate, while the seek and length arithmetic needs
    // exact frames.
    if (s.isMp3 || s.stream->duration == AV_NOPTS_VALUE) {
        DemuxCount count = demuxCount(path, s.formats.c_str(), s.stop);
        s.length = std::max<std::int64_t>(0, count.frames);
        s.seekPoints = std::make_shared<std::vector<SeekPoint>>(std::move(count.seekPoints));
    } else {
        s.length = av_rescale_q(s.stream->duration, s.stream->time_base, AVRational {1, static_cast<int>(s.rate)});
    }
    // Needed before a seek by timestamp, which adds firstPts.
    s.takeFirstTimestamp();
}

AudioFileReader::AudioFileReader(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

// Opens the same file a second time with its own demuxer and decoder, starting at frame 0 whatever
// this reader's position. The length and the constant seek points are taken over, which spares a
// second count of the file.
AudioFileReader AudioFileReader::another() const
{
    auto copy = std::make_unique<State>();
    copy->path = m_state->path;
    copy->formats = m_state->formats;
    copy->open();
    // The demuxer's own index of the packets read is of no use here (seeks go
    // by the shared index or the container's), and it would grow to 1 MiB in
    // every stretch's reader.
    copy->input->max_index_size = kStretchIndexBytes;
    // The length and seek points fit one particular file; a different rate or channel count shows
    // that the path now leads to another.
    if (copy->rate != m_state->rate || copy->channels != m_state->channels)
        throw PlatformError::fromFfmpeg(AVERROR_INVALIDDATA, QString::fromUtf8(kReadFailed));
    copy->length = m_state->length;
    copy->seekPoints = m_state->seekPoints;
    copy->takeFirstTimestamp();
    return AudioFileReader(std::move(copy));
}

const char* AudioFileReader::codecName() const
{
    return avcodec_get_name(m_state->stream->codecpar->codec_id);
}

AudioFileReader::~AudioFileReader() = default;
AudioFileReader::AudioFileReader(AudioFileReader&&) noexcept = default;
AudioFileReader& AudioFileReader::operator=(AudioFileReader&&) noexcept = default;

double AudioFileReader::sampleRate() const { return m_state->rate; }
int AudioFileReader::channelCount() const { return m_state->channels; }
std::int64_t AudioFileReader::length() const { return m_state->length; }
std::int64_t AudioFileReader::position() const { return m_state->position; }

// Copies up to `maxFrames` frames and answers how many. Fewer come back when the buffer is
// smaller, the length is reached or the decoder ends early; 0 means nothing is left or nothing was
// asked for.
std::int64_t AudioFileReader::read(PlanarFloatBuffer& buffer, std::int64_t maxFrames)
{
    State& s = *m_state;
    // Set first, so that a read that throws leaves the buffer marked empty.
    buffer.setFrameLength(0);
    if (buffer.channelCount() != s.channels)
        throw PlatformError::fromFfmpeg(AVERROR(EINVAL), QString::fromUtf8(kReadFailed));
    // The limit by `length` cuts off frames the decoder may deliver beyond the counted end.
    const std::int64_t wanted = std::min({maxFrames, buffer.frameCapacity(), s.length - s.position});
    std::int64_t got = 0;
    while (got < wanted) {
        if (s.pendingFrames() == 0 && !s.nextFrame())
            break;
        const std::int64_t n = std::min(wanted - got, s.pendingFrames());
        for (int c = 0; c < s.channels; ++c) {
            // Plane pointers are bytes in FFmpeg; the cast must come before adding the offset,
            // which counts samples.
            const auto* source = reinterpret_cast<const float*>(s.pending->extended_data[c]) + s.pendingOffset;
            std::memcpy(buffer.channel(c) + got, source, static_cast<std::size_t>(n) * sizeof(float));
        }
        s.pendingOffset += n;
        got += n;
    }
    s.position += got;
    buffer.setFrameLength(got);
    return got;
}

void AudioFileReader::seekToFrame(std::int64_t frame)
{
    State& s = *m_state;
    // A target beyond the end becomes the end, where reads give 0 frames.
    const std::int64_t target = std::clamp<std::int64_t>(frame, 0, s.length);
    if (target == s.position)
        return;
    // Up to 32768 frames ahead are decoded through, since a real seek would decode the preroll as
    // well. From 10000, a seek to 40000 skips and one to 50000 jumps.
    if (target > s.position && target - s.position <= 2 * kSeekPreroll) {
        s.skipFrames(target - s.position);
        return;
    }
    if (s.isMp3)
        s.seekMp3(target);
    else
        s.seekByTimestamp(target);
}

// Passes on -1 when there is no audio stream with a sample rate, whereas a reader's length is
// never below 0 for a counted file.
std::int64_t countFramesByDemuxing(const QString& path, const char* formatWhitelist, std::stop_token stop)
{
    return demuxCount(path, formatWhitelist ? formatWhitelist : kSourceFormats, std::move(stop)).frames;
}

} // namespace belvane::audio
