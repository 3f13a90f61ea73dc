/*
 * Turns a stretch of an audio file into planar float frames by pulling source frames through a
 * libswresample context. The constructor fixes the cut in source frames, seeks to its start and
 * notes how many frames are left. Calls to read then decode chunk after chunk until the resampler
 * gives some output. Once no source frames are left, one last conversion without input empties the
 * resampler, and the read after that reports the end.
 */
#include "BelvaneAudio/media/SelectionReader.h"

#include "BelvaneAudio/media/FfmpegHandles.h"
#include "BelvaneAudio/media/PlanarFloatBuffer.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>

namespace belvane::audio {

namespace {

// Source frames decoded per read.
constexpr std::int64_t kChunkFrames = 16384;

[[noreturn]] void failReading()
{
    throw ExportError::encodingFailed(QStringLiteral("Die Quelle wurde nicht vollständig gelesen."));
}

AudioFileReader openSource(const QString& path, std::stop_token stop)
{
    // Only a missing stream becomes an invalid selection. Other platform errors leave here
    // unchanged, so the caller still sees their code.
    try {
        return AudioFileReader(path, nullptr, std::move(stop));
    } catch (const PlatformError& error) {
        // The source is compared too, because errno values and FFmpeg codes share the one code
        // field.
        if (error.source() == PlatformError::Source::ffmpeg && error.code() == AVERROR_STREAM_NOT_FOUND)
            throw ExportError(ExportError::Kind::selectionInvalid);
        throw;
    }
}

// Planar float goes in and comes out, so only the rate and the channel mix change. The channel
// count and rate of the file must be positive, which the constructor checks before it calls this.
SwrContextPtr openResampler(const AudioFileReader& file, int outputRate, int outputChannels)
{
    AVChannelLayout inputLayout{};
    av_channel_layout_default(&inputLayout, file.channelCount());
    AVChannelLayout outputLayout{};
    av_channel_layout_default(&outputLayout, outputChannels);
    SwrContext* raw = nullptr;
    const int rc = swr_alloc_set_opts2(&raw, &outputLayout, AV_SAMPLE_FMT_FLTP, outputRate, &inputLayout,
                                       AV_SAMPLE_FMT_FLTP, static_cast<int>(file.sampleRate()), 0, nullptr);
    // The resampler options hold their own copies of the layouts, so both can be released here,
    // whether the call succeeded or not.
    av_channel_layout_uninit(&inputLayout);
    av_channel_layout_uninit(&outputLayout);
    SwrContextPtr resampler(raw);
    if (rc < 0)
        throw ExportError::encodingFailed(QStringLiteral("Die Audiospur kann nicht gelesen werden."));
    if (file.channelCount() == 1) {
        // Every output channel gets the mono signal at full level (swresample
        // would lower it by 3 dB).
        const std::vector<double> matrix(static_cast<std::size_t>(outputChannels), 1.0);
        // The matrix must be set before swr_init, as libswresample refuses it on an initialised
        // context. With one input channel the stride is 1: stereo output uses the two weights
        // {1.0, 1.0}.
        swr_set_matrix(resampler.get(), matrix.data(), 1);
    }
    if (swr_init(resampler.get()) < 0)
        throw ExportError::encodingFailed(QStringLiteral("Die Audiospur kann nicht gelesen werden."));
    return resampler;
}

} // namespace

struct SelectionReader::State {
    explicit State(AudioFileReader f) : file(std::move(f)) {}

    AudioFileReader file;
    std::stop_token stop;
    int outputChannels = 0;
    SwrContextPtr resampler;
    PlanarFloatBuffer buffer;
    // Counted in source frames still to be decoded, not in output frames.
    std::int64_t remaining = 0;
    // Set once the resampler has been asked for its tail, so that it is asked only once.
    bool flushed = false;

    void resample(const std::uint8_t** source, int count, std::vector<std::vector<float>>& planes);
};

SelectionReader::SelectionReader(const QString& path, double start, double end, int outputRate, int outputChannels,
                                 std::stop_token stop)
    : SelectionReader(openSource(path, stop), start, end, outputRate, outputChannels, stop)
{
}

SelectionReader::SelectionReader(AudioFileReader file, double start, double end, int outputRate,
                                 int outputChannels, std::stop_token stop)
    : m_state(std::make_unique<State>(std::move(file)))
{
    State& s = *m_state;
    const double rate = s.file.sampleRate();
    // Checked first, since the resampler, the buffer and the frame positions below are all built
    // from these two values.
    if (rate <= 0 || s.file.channelCount() <= 0)
        throw ExportError(ExportError::Kind::selectionInvalid);
    s.stop = std::move(stop);
    s.outputChannels = outputChannels;
    s.resampler = openResampler(s.file, outputRate, outputChannels);
    s.buffer = PlanarFloatBuffer(s.file.channelCount(), kChunkFrames);
    // At 44100 Hz a start of 1.5 s is frame 66150. An end of 2.0 s is frame 88200, but a file of
    // 80000 frames pulls it back to 80000, which leaves 13850 frames to read.
    const std::int64_t startFrame = std::llround(start * rate);
    const std::int64_t endFrame = std::min<std::int64_t>(std::llround(end * rate), s.file.length());
    throwIfCancelled(s.stop);
    try {
        s.file.seekToFrame(startFrame);
    } catch (const PlatformError&) {
        failReading();
    }
    // Counted from where the file really stands after the seek. A start at or behind the end gives
    // 0, and read then goes straight to the flush.
    s.remaining = std::max<std::int64_t>(0, endFrame - s.file.position());
}

SelectionReader::~SelectionReader() = default;

bool SelectionReader::read(std::vector<std::vector<float>>& planes)
{
    State& s = *m_state;
    planes.assign(static_cast<std::size_t>(s.outputChannels), {});
    // The resampler may keep its first input and return nothing yet. Looping until frames appear
    // means that true always comes with at least one frame. There must be at least one output
    // channel, as the first plane is the one tested.
    while (planes.front().empty()) {
        throwIfCancelled(s.stop);
        if (s.remaining > 0) {
            std::int64_t got = 0;
            try {
                // With 40000 frames remaining the requests are 16384, 16384 and 7232.
                got = s.file.read(s.buffer, std::min(s.remaining, kChunkFrames));
            } catch (const PlatformError&) {
                failReading();
            }
            // An early end of the file ends the selection; the caller sees the shortfall.
            s.remaining = got > 0 ? s.remaining - got : 0;
            std::vector<const std::uint8_t*> source;
            for (int c = 0; c < s.buffer.channelCount(); ++c)
                source.push_back(reinterpret_cast<const std::uint8_t*>(s.buffer.channel(c)));
            if (got > 0)
                s.resample(source.data(), static_cast<int>(got), planes);
            continue;
        }
        if (s.flushed)
            return false;
        // Set before the flush, so that a flush without output ends the loop on its next round. If
        // it does give frames, this call returns true and the next one false.
        s.flushed = true;
        // A null source with count 0 makes libswresample hand out the frames it still holds.
        s.resample(nullptr, 0, planes);
    }
    return true;
}

// Appends the converted frames to each plane. The planes are first grown to an upper bound and
// then cut to what was produced: with 100 frames of room and 90 produced, the last 10 are removed
// again.
void SelectionReader::State::resample(const std::uint8_t** source, int count, std::vector<std::vector<float>>& planes)
{
    // The bound also covers input that the resampler has kept from earlier calls.
    const int capacity = swr_get_out_samples(resampler.get(), count);
    if (capacity <= 0)
        return;
    const std::size_t have = planes.front().size();
    std::vector<std::uint8_t*> targets;
    for (std::vector<float>& channel : planes) {
        channel.resize(have + static_cast<std::size_t>(capacity));
        // Taken after this plane has been resized, as growing a vector can move its data.
        targets.push_back(reinterpret_cast<std::uint8_t*>(channel.data() + have));
    }
    const int produced = swr_convert(resampler.get(), targets.data(), capacity, source, count);
    if (produced < 0)
        failReading();
    for (std::vector<float>& channel : planes)
        channel.resize(have + static_cast<std::size_t>(produced));
}

} // namespace belvane::audio
