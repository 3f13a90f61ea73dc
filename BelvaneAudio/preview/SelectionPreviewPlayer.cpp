#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/media/FadeGain.h"
#include "BelvaneAudio/preview/PlaybackError.h"
#include "BelvaneAudio/soundserver/PulseConnection.h"
#include "BelvaneAudio/media/SelectionReader.h"
#include "BelvaneCore/domain/AudioDocumentError.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace belvane {

using namespace audio;
using namespace std::chrono_literals;

namespace {

// Applies separately to connecting to the server and to waiting for the stream.
constexpr auto serverTimeout = 5s;
constexpr double standardFade = 0.02;

double clampedFade(double fade, double half)
{
    // Not-a-number fails this comparison as well and so gives 0. A fade of 3 s with a half of 2 s
    // becomes 2 s.
    return fade > 0 ? std::min(half, fade) : 0;
}

} // namespace

// Keeps the connection across segments. Segments hold a reference to it, so the player declares
// the engine before the segment and thereby destroys it later.
struct SelectionPreviewPlayer::Engine {
    PulseConnection connection{PulseConnection::Options{"Belvane", {}, "belvane-preview", false, 500ms}};
};

// One scheduled stretch of the file on its own playback stream. The feeder
// thread decodes it and writes it into the stream as the server asks for
// data; once all is written it asks the server to drain, and the drain's
// completion (the data was played back) is posted to the service.
struct SelectionPreviewPlayer::Segment {
    PulseConnection& connection;
    PulseStreamHandle stream;
    PulseOperationHandle drain;
    std::unique_ptr<SelectionReader> reader;
    // Ends a read of the file that waits, as the feeder's own stop cannot reach it.
    std::stop_source reading;
    // Told from the loop thread when the segment has played back. The player
    // cancels the drain under the loop's lock before it or the segment goes,
    // so the pointer is valid whenever the callback runs.
    SelectionPreviewPlayer* owner = nullptr;
    QUuid generation;
    std::int64_t startFrame = 0;
    std::int64_t frameCount = 0;
    int rate = 0;
    int channels = 0;
    double selectionStart = 0;
    double selectionLength = 0;
    double fadeIn = 0;
    double fadeOut = 0;
    // Frames handed to the server so far, written by the feeder only.
    std::atomic<std::int64_t> writtenFrames{0};
    // Declared last so that it is destroyed first: its destructor stops and joins the thread while
    // the stream and the reader still exist.
    std::jthread feeder;

    explicit Segment(PulseConnection& c) : connection(c) {}

    void feed(std::stop_token stop);
    // Returns false when a stop was requested or the stream can take no more data.
    bool write(const std::vector<float>& interleaved, std::stop_token stop);
    void startDrain();
};

// Runs on the feeder thread. The reader delivers the file's own rate and channel count, so frames
// read and frames written count alike, and written can serve as the position in the file.
void SelectionPreviewPlayer::Segment::feed(std::stop_token stop)
{
    std::vector<std::vector<float>> planes;
    std::vector<float> interleaved;
    std::int64_t written = 0;
    try {
        while (written < frameCount && !stop.stop_requested() && reader->read(planes)) {
            // Cuts the last block, so that no more than frameCount frames are written even if the
            // reader has more.
            const auto count = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(planes.front().size()), frameCount - written));
            interleaved.resize(count * static_cast<std::size_t>(channels));
            for (std::size_t i = 0; i < count; ++i) {
                // The time comes from the frame's place in the file, so a segment that begins in
                // the middle still gets the right part of the fade. At 48000 Hz, frame 72000 with
                // a selection start of 1.0 s lies 0.5 s into the selection.
                const double t =
                    static_cast<double>(startFrame + written + static_cast<std::int64_t>(i)) / rate - selectionStart;
                const float gain = fadeGain(t, selectionLength, fadeIn, fadeOut);
                for (std::size_t c = 0; c < static_cast<std::size_t>(channels); ++c)
                    interleaved[i * static_cast<std::size_t>(channels) + c] = planes[c][i] * gain;
            }
            if (!write(interleaved, stop))
                return;
            written += static_cast<std::int64_t>(count);
        }
    } catch (...) {
        // A decode failure ends the segment early, as the file's end would.
    }
    // Also reached after a decode failure, so that the player still gets its completion. On a stop
    // nobody waits for one, as the segment is being taken down.
    if (!stop.stop_requested())
        startDrain();
}

bool SelectionPreviewPlayer::Segment::write(const std::vector<float>& interleaved, std::stop_token stop)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(interleaved.data());
    const std::size_t total = interleaved.size() * sizeof(float);
    const std::size_t frameBytes = sizeof(float) * static_cast<std::size_t>(channels);
    std::size_t offset = 0;
    PulseConnection::Lock lock(connection);
    pa_stream* s = stream.get();
    while (offset < total) {
        connection.wait(lock,
            [&] {
                return stop.stop_requested() || pa_stream_get_state(s) != PA_STREAM_READY
                       || pa_stream_writable_size(s) >= frameBytes;
            },
            200ms);
        if (stop.stop_requested() || pa_stream_get_state(s) != PA_STREAM_READY)
            return false;
        const std::size_t writable = pa_stream_writable_size(s);
        if (writable == static_cast<std::size_t>(-1))
            return false;
        const std::size_t chunk = std::min(writable, total - offset) / frameBytes * frameBytes;
        if (chunk == 0)
            continue;
        if (pa_stream_write(s, bytes + offset, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return false;
        offset += chunk;
        writtenFrames.fetch_add(static_cast<std::int64_t>(chunk / frameBytes), std::memory_order_relaxed);
    }
    return true;
}

void SelectionPreviewPlayer::Segment::startDrain()
{
    PulseConnection::Lock lock(connection);
    if (pa_stream_get_state(stream.get()) != PA_STREAM_READY)
        return;
    auto drained = [](pa_stream*, int success, void* userdata) {
        // A stream disconnected meanwhile reports failure; that is no end.
        if (!success)
            return;
        const auto* segment = static_cast<Segment*>(userdata);
        // Runs on the loop thread, so it only emits. The queued connection carries the generation
        // over to the player's thread.
        emit segment->owner->segmentPlayedBack(segment->generation, QPrivateSignal());
    };
    // Kept so that stopSegment can cancel it before the segment that it points to is gone.
    drain.reset(pa_stream_drain(stream.get(), drained, this));
    // A short segment may not fill the server's prebuffer, and playback would then not begin by
    // itself. The trigger starts it with what has been written.
    PulseOperationHandle trigger(pa_stream_trigger(stream.get(), nullptr, nullptr));
}

SelectionPreviewPlayer::SelectionPreviewPlayer(QObject* parent)
    : QObject(parent)
    , m_engine(std::make_unique<Engine>())
{
    // Queued, because the handler joins the feeder and destroys the stream, which must not happen
    // inside that stream's own callback on the loop thread.
    connect(this, &SelectionPreviewPlayer::segmentPlayedBack, this, &SelectionPreviewPlayer::handleSegmentCompletion,
            Qt::QueuedConnection);
}

SelectionPreviewPlayer::~SelectionPreviewPlayer()
{
    stopSegment();
}

QCoro::Task<> SelectionPreviewPlayer::play(QString path, TimeSelection selection, bool loop)
{
    const double half = selection.duration() * 0.5;
    playNow(path, selection, loop, std::min(half, standardFade), std::min(half, standardFade));
    co_return;
}

QCoro::Task<> SelectionPreviewPlayer::play(QString path, TimeSelection selection, bool loop, double fadeInDuration,
                                           double fadeOutDuration)
{
    playNow(path, selection, loop, fadeInDuration, fadeOutDuration);
    co_return;
}

void SelectionPreviewPlayer::playNow(const QString& path, const TimeSelection& selection, bool loop, double fadeIn,
                                     double fadeOut)
{
    resetPlayback();
    m_currentPath = path;
    m_currentSelection = selection;
    m_loops = loop;
    const double half = selection.duration() * 0.5;
    m_fadeInDuration = clampedFade(fadeIn, half);
    m_fadeOutDuration = clampedFade(fadeOut, half);
    startSegmentOrEnd(selection.start());
}

QCoro::Task<> SelectionPreviewPlayer::pause()
{
    // Read before the stream is corked and then kept as the frozen position. A second pause gets
    // that same value back and changes nothing.
    const std::optional<double> t = currentPlaybackTime();
    if (m_segment) {
        PulseConnection::Lock lock(m_engine->connection);
        PulseOperationHandle cork(pa_stream_cork(m_segment->stream.get(), 1, nullptr, nullptr));
    }
    m_pausedPlaybackTime = t ? t : m_lastReportedPlaybackTime;
    co_return;
}

QCoro::Task<> SelectionPreviewPlayer::resume()
{
    if (!m_currentPath || !m_currentSelection)
        throw AudioDocumentError(AudioDocumentError::Kind::invalidDuration);
    if (!m_segment && m_pausedPlaybackTime) {
        // A seek while paused left no stream: the sound starts afresh there.
        startSegmentOrEnd(*m_pausedPlaybackTime);
        co_return;
    }
    m_pausedPlaybackTime.reset();
    if (m_segment) {
        PulseConnection::Lock lock(m_engine->connection);
        PulseOperationHandle uncork(pa_stream_cork(m_segment->stream.get(), 0, nullptr, nullptr));
    }
    co_return;
}

QCoro::Task<> SelectionPreviewPlayer::seek(double time)
{
    if (!m_currentPath || !m_currentSelection)
        throw AudioDocumentError(AudioDocumentError::Kind::invalidDuration);
    const bool wasPlaying = isPlaying();
    const double target = std::min(m_currentSelection->end() - 0.001, std::max(time, m_currentSelection->start()));
    stopSegment();
    if (!wasPlaying) {
        // A stream started corked runs its clock ahead of its sound once
        // uncorked, and the clock, which never goes back, then stands still
        // while the sound goes on. So a paused seek only moves the position;
        // resume starts the stream there.
        m_scheduledStartTime = target;
        m_pausedPlaybackTime = target;
        m_lastReportedPlaybackTime = target;
        m_playbackGeneration.reset();
        co_return;
    }
    // A stopped player with a frozen clock would look like a preview that
    // plays silence forever: a failed seek ends the preview.
    startSegmentOrEnd(target);
    co_return;
}

QCoro::Task<std::optional<double>> SelectionPreviewPlayer::currentTime()
{
    co_return currentPlaybackTime();
}

QCoro::Task<> SelectionPreviewPlayer::stop()
{
    resetPlayback();
    co_return;
}

void SelectionPreviewPlayer::startSegmentOrEnd(double from)
{
    try {
        startSegment(from);
    } catch (...) {
        resetPlayback();
        throw;
    }
}

void SelectionPreviewPlayer::startSegment(double from)
{
    const TimeSelection selection = *m_currentSelection;
    const QString path = *m_currentPath;
    std::stop_source reading;
    AudioFileReader file(path, nullptr, reading.get_token());
    const double rate = file.sampleRate();
    const int channels = file.channelCount();
    const double position = std::min(selection.end(), std::max(from, selection.start()));
    const auto startFrame = static_cast<std::int64_t>(position * rate);
    const auto remaining = static_cast<std::int64_t>((selection.end() - position) * rate);
    const std::int64_t frameCount = std::min(std::max<std::int64_t>(file.length() - startFrame, 0), remaining);
    if (frameCount <= 0)
        throw AudioDocumentError(AudioDocumentError::Kind::invalidDuration);

    auto segment = std::make_unique<Segment>(m_engine->connection);
    segment->reader = std::make_unique<SelectionReader>(std::move(file), static_cast<double>(startFrame) / rate,
        static_cast<double>(startFrame + frameCount) / rate, static_cast<int>(rate), channels, reading.get_token());
    segment->reading = std::move(reading);
    segment->startFrame = startFrame;
    segment->frameCount = frameCount;
    segment->rate = static_cast<int>(rate);
    segment->channels = channels;
    segment->selectionStart = selection.start();
    segment->selectionLength = selection.duration();
    segment->fadeIn = m_fadeInDuration;
    segment->fadeOut = m_fadeOutDuration;

    m_scheduledStartTime = position;
    m_pausedPlaybackTime.reset();
    m_lastReportedPlaybackTime = position;
    segment->owner = this;
    segment->generation = QUuid::createUuid();
    m_playbackGeneration = segment->generation;

    PulseConnection& connection = m_engine->connection;
    try {
        connection.connect(serverTimeout);
        PulseConnection::Lock lock(connection);
        pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(rate),
                            static_cast<std::uint8_t>(segment->channels)};
        pa_channel_map map{};
        pa_channel_map_init_extend(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
        segment->stream.reset(pa_stream_new(connection.context(lock), "Vorschau", &spec, &map));
        if (!segment->stream)
            throw PulseError(connection.lastError(lock));
        // 50 ms ahead, refilled in halves: the server's default of a quarter
        // woke the writer and the sound thread 80 times a second each.
        pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(pa_usec_to_bytes(50000, &spec)),
                                  static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(pa_usec_to_bytes(25000, &spec)),
                                  static_cast<std::uint32_t>(-1)};
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE
                                                          | PA_STREAM_ADJUST_LATENCY);
        pa_stream_set_write_callback(
            segment->stream.get(), [](pa_stream*, std::size_t, void* c) { static_cast<PulseConnection*>(c)->signal(); },
            &connection);
        if (pa_stream_connect_playback(segment->stream.get(), nullptr, &attributes, flags, nullptr, nullptr) < 0)
            throw PulseError(connection.lastError(lock));
        connection.waitUntilReady(lock, segment->stream.get(), serverTimeout);
    } catch (const PulseError& error) {
        if (segment->stream) {
            PulseConnection::Lock lock(connection);
            segment->stream.reset();
        }
        throw PlaybackError(error.code());
    }
    Segment* raw = segment.get();
    segment->feeder = std::jthread([raw](std::stop_token stop) { raw->feed(stop); });
    m_segment = std::move(segment);
}

// Takes the segment down in a fixed order: stop and wake the feeder, join it, then cancel the
// drain and drop the stream. Does nothing without a segment.
void SelectionPreviewPlayer::stopSegment()
{
    if (!m_segment)
        return;
    PulseConnection& connection = m_engine->connection;
    {
        // Under the lock, so that the stop and its signal cannot fall between the feeder's check
        // and its wait.
        PulseConnection::Lock lock(connection);
        m_segment->feeder.request_stop();
        m_segment->reading.request_stop();
        connection.signal();
    }
    // Joined without the lock, since the feeder takes it in write and startDrain and the two would
    // otherwise wait for each other.
    if (m_segment->feeder.joinable())
        m_segment->feeder.join();
    {
        PulseConnection::Lock lock(connection);
        // After this the drain callback no longer runs, so the segment it points to can be freed.
        if (m_segment->drain)
            pa_operation_cancel(m_segment->drain.get());
        m_segment->drain.reset();
        m_segment->stream.reset();
    }
    m_segment.reset();
}

void SelectionPreviewPlayer::handleSegmentCompletion(QUuid generation)
{
    if (!m_playbackGeneration || *m_playbackGeneration != generation)
        return;
    if (m_loops && m_currentPath && m_currentSelection) {
        stopSegment();
        try {
            startSegmentOrEnd(m_currentSelection->start());
        } catch (...) {
            // The loop has ended; nobody waits to be told.
        }
        return;
    }
    resetPlayback();
}

void SelectionPreviewPlayer::resetPlayback()
{
    stopSegment();
    m_currentPath.reset();
    m_currentSelection.reset();
    m_loops = false;
    m_fadeInDuration = 0;
    m_fadeOutDuration = 0;
    m_scheduledStartTime = 0;
    m_pausedPlaybackTime.reset();
    m_lastReportedPlaybackTime.reset();
    m_playbackGeneration.reset();
}

// A frozen position comes before the stream's clock, and the last reported one steps in when the
// clock has no answer.
std::optional<double> SelectionPreviewPlayer::currentPlaybackTime()
{
    if (!m_currentSelection)
        return std::nullopt;
    if (m_pausedPlaybackTime)
        return m_pausedPlaybackTime;
    const std::optional<double> elapsed = playerElapsedTime();
    if (!elapsed)
        return m_lastReportedPlaybackTime;
    const double t = *elapsed >= 0 ? m_scheduledStartTime + *elapsed : m_scheduledStartTime;
    // Keeps the position from running past the selection. Started at 3.0 s with 1.25 s elapsed it
    // would be 4.25 s, but an end of 4.0 s holds it there.
    const double result = std::min(t, m_currentSelection->end());
    m_lastReportedPlaybackTime = result;
    return result;
}

std::optional<double> SelectionPreviewPlayer::playerElapsedTime()
{
    if (!m_segment)
        return std::nullopt;
    PulseConnection::Lock lock(m_engine->connection);
    pa_usec_t usec = 0;
    if (pa_stream_get_time(m_segment->stream.get(), &usec) < 0)
        return std::nullopt;
    // The stream's clock runs on from its start even while the server has
    // nothing of it to play yet (a sink that wakes late, a feeder still
    // waiting); since it never goes back it would then stand still while the
    // sound catches up. Nothing can have played that was not written.
    const double written = static_cast<double>(m_segment->writtenFrames.load(std::memory_order_relaxed)) / m_segment->rate;
    return std::min(static_cast<double>(usec) / 1e6, written);
}

bool SelectionPreviewPlayer::isPlaying()
{
    if (!m_segment)
        return false;
    PulseConnection::Lock lock(m_engine->connection);
    // A negative result is an error and counts as not playing, just as a corked stream does.
    return pa_stream_is_corked(m_segment->stream.get()) == 0;
}

} // namespace belvane
