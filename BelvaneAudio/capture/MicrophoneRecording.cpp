/*
 * Records one PulseAudio source into a CAF file with three parties: the main loop thread copies
 * fragments into pooled buffers, the ring carries these to the writer thread, and the owner opens,
 * stops and finishes. The main loop's lock guards the stream, the count of frames read and the
 * stop frame. A loss, a write error or the maximum length ends the capture from the writer thread;
 * a lost source finishes the ring from the main loop. The owner must call collectCaptured(),
 * endCapture(), joinWriter() and finish() in this order.
 */
#include "BelvaneAudio/capture/MicrophoneRecording.h"

#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneCore/domain/BelvaneError.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QFile>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace belvane::audio {

namespace {

using namespace std::chrono_literals;

// Together with kPoolSize this bounds how far the writer may fall behind: 72 x 4096 = 294912
// frames, about 6.1 s at 48000 Hz. Shorter pieces take up a whole buffer too, so the reserve can
// be smaller.
constexpr std::int64_t kFrameCapacity = 4096;
constexpr int kPoolSize = 72;
constexpr auto kWatchdogInterval = 100ms;
// Seconds of recorded sound, not of clock time. With 1024-frame buffers at 48000 Hz (0.021 s
// each), every second buffer brings a report.
constexpr double kProgressInterval = 0.04;
constexpr auto kServerTimeout = 3s;
// How long a stop waits for what the server captured before it.
constexpr auto kCollectLimit = 500ms;

struct SourceFacts {
    bool found = false;
    QString description;
    pa_sample_spec spec{};
    pa_channel_map map{};
};

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* userdata)
{
    // libpulse calls once more with eol set and no info to end the list; what was found before
    // must survive that call.
    if (eol != 0 || !info)
        return;
    auto* facts = static_cast<SourceFacts*>(userdata);
    facts->found = true;
    // The info belongs to libpulse and is valid only during the callback, so the text is copied.
    facts->description = QString::fromUtf8(info->description ? info->description : "");
    facts->spec = info->sample_spec;
    facts->map = info->channel_map;
}

// A source that no longer exists, or a stream that was killed, is reported as a missing device;
// other codes are passed on.
CaptureError serverRefusal(int code)
{
    if (code == PA_ERR_NOENTITY || code == PA_ERR_KILLED)
        return CaptureError::deviceUnavailable();
    return CaptureError::soundServer(code);
}

PulseConnection::Options connectionOptions(const std::string& server)
{
    PulseConnection::Options options;
    options.server = server;
    options.threadName = "belvane-mic";
    return options;
}

} // namespace

MicrophoneRecording::MicrophoneRecording(Setup setup)
    : m_setup(std::move(setup))
    , m_connection(connectionOptions(m_setup.server))
{
    try {
        open();
    } catch (...) {
        // The destructor does not run when a constructor throws, so everything is undone here. The
        // stream goes first so no callback fills the ring, then the ring is finished so the writer
        // can end; destroying a joinable thread would terminate the program.
        teardownStream();
        m_tap.ring.finish();
        if (m_writer.joinable())
            m_writer.join();
        // The file is removed only if this recording created it. If creating it failed because the
        // path was already taken, m_file is null and the existing file stays.
        if (m_file) {
            m_file.reset();
            QFile::remove(m_setup.path);
        }
        throw;
    }
}

MicrophoneRecording::~MicrophoneRecording()
{
    // Set before the ring is finished, so the writer only recycles what is still queued.
    m_discard = true;
    endCapture();
    if (m_writer.joinable())
        m_writer.join();
}

void MicrophoneRecording::open()
{
    try {
        m_connection.connect(kServerTimeout);
    } catch (const PulseError& error) {
        throw CaptureError::soundServer(error.code());
    }
    PulseConnection::Lock lock(m_connection);
    SourceFacts facts;
    const std::uint32_t index = m_setup.device.id;
    try {
        m_connection.run(lock, [&](pa_context* context) {
            return pa_context_get_source_info_by_index(context, index, &onSourceInfo, &facts);
        }, kServerTimeout);
    } catch (const PulseError& error) {
        throw serverRefusal(error.code());
    }
    // Indexes start again after a server restart: the name must still match.
    if (!facts.found || facts.description != m_setup.device.name)
        throw CaptureError::deviceUnavailable();
    if (facts.spec.rate == 0 || facts.spec.channels == 0)
        throw CaptureError::invalidAudioFormat();
    m_rate = facts.spec.rate;
    m_channels = facts.spec.channels;
    // The small addend makes up for products that fall just below a whole number: 0.29 x 100 gives
    // 28.999999999999996 and still counts as 29.
    m_maximumFrames = static_cast<std::int64_t>(std::floor(m_setup.maximumDuration * m_rate + 1e-6));

    // Only the sample format is converted by the server, never the rate.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, facts.spec.rate, facts.spec.channels};
    m_stream.reset(pa_stream_new(m_connection.context(lock), "Aufnahme", &spec, &facts.map));
    if (!m_stream)
        throw CaptureError::soundServer(pa_context_errno(m_connection.context(lock)));
    pa_buffer_attr attributes{};
    // All bits set leaves a value to the server. Of these fields only maxlength and fragsize
    // matter to a record stream.
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<std::uint32_t>(-1);
    // Small fragments: data arrives steadily, and little is left with the
    // server when the recording stops.
    attributes.fragsize = static_cast<std::uint32_t>(kFrameCapacity * m_channels * sizeof(float));
    // A vanished source ends the stream instead of moving it to another one.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    const std::string device = std::to_string(index);
    if (pa_stream_connect_record(m_stream.get(), device.c_str(), &attributes, flags) < 0)
        throw serverRefusal(pa_context_errno(m_connection.context(lock)));
    try {
        m_connection.waitUntilReady(lock, m_stream.get(), kServerTimeout);
    } catch (const PulseError& error) {
        throw serverRefusal(error.code());
    }

    // Created only once the stream is ready, so a refused source leaves no file behind.
    m_file = std::make_unique<CafFileWriter>(m_setup.path, m_rate, m_channels);
    try {
        m_pool = std::make_unique<PCMBufferPool>(m_channels, kFrameCapacity, kPoolSize);
    } catch (const std::bad_alloc&) {
        throw CaptureError::bufferCopyFailed();
    }
    m_tap.pool = m_pool.get();
    m_tap.channelCount = m_channels;
    // The writer uses the file, the pool and the tap, so it starts after they are set. The stream
    // is still corked, so no data can arrive before the callbacks are in place.
    m_writer = std::thread([this] { writerLoop(); });
    pa_stream_set_state_callback(m_stream.get(), &MicrophoneRecording::onStreamState, this);
    pa_stream_set_read_callback(m_stream.get(), &MicrophoneRecording::onRead, this);
    pa_stream* stream = m_stream.get();
    // Uncorking starts the delivery and therefore comes last.
    try {
        m_connection.run(lock, [stream](pa_context*) { return pa_stream_cork(stream, 0, nullptr, nullptr); },
                         kServerTimeout);
    } catch (const PulseError& error) {
        throw CaptureError::soundServer(error.code());
    }
}

// Runs on the main loop thread under its lock, which is why m_framesRead, m_lastDelivery and
// m_stopFrame need no lock of their own. No exception may pass through the C library.
void MicrophoneRecording::onRead(pa_stream* stream, std::size_t, void* userdata) noexcept
{
    auto& self = *static_cast<MicrophoneRecording*>(userdata);
    TapContext& tap = self.m_tap;
    const std::size_t frameBytes = static_cast<std::size_t>(tap.channelCount) * sizeof(float);
    for (;;) {
        const std::size_t readable = pa_stream_readable_size(stream);
        if (readable == 0 || readable == static_cast<std::size_t>(-1))
            break;
        const void* data = nullptr;
        std::size_t bytes = 0;
        // Zero bytes means that nothing is queued, and then nothing may be dropped either. A hole
        // is different: it has a size but no data and must be dropped like a fragment.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            break;
        auto frames = static_cast<std::int64_t>(bytes / frameBytes);
        const std::int64_t first = self.m_framesRead;
        // Counts whole fragments, also the part cut off below, because collectCaptured() compares
        // this count with its target.
        self.m_framesRead += frames;
        self.m_lastDelivery = std::chrono::steady_clock::now();
        // After a stop, what the server captured later is not the recording's.
        if (self.m_stopFrame >= 0)
            frames = std::clamp<std::int64_t>(self.m_stopFrame - first, 0, frames);
        if (!data) {
            if (frames > 0)
                tapHole(tap);
        } else {
            // The server hands out fragments longer than a pooled buffer.
            const auto* samples = static_cast<const float*>(data);
            // A fragment of 10000 frames becomes pieces of 4096, 4096 and 1808.
            while (frames > 0) {
                const std::int64_t piece = std::min(frames, kFrameCapacity);
                tapBuffer(tap, samples, piece);
                samples += piece * tap.channelCount;
                frames -= piece;
            }
        }
        // Without this the next peek would return the same fragment again.
        pa_stream_drop(stream);
    }
    // Wakes collectCaptured(), which waits for its target frame.
    if (self.m_stopFrame >= 0)
        self.m_connection.signal();
}

void MicrophoneRecording::onStreamState(pa_stream* stream, void* userdata) noexcept
{
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        return;
    // The source or the server went away: the recording ends with what it has.
    auto* self = static_cast<MicrophoneRecording*>(userdata);
    // Set before the ring is finished, so the writer sees it when it leaves its loop and ends the
    // progress stream.
    self->m_sourceLost = true;
    self->m_tap.ring.finish();
    self->m_connection.signal();
}

// The frames the source has captured by now. The stream's latency covers what
// the source and the server still hold; a source that reports none (a virtual
// one) has still captured the time since its last delivery.
std::int64_t MicrophoneRecording::capturedFrames(PulseConnection::Lock& lock)
{
    const auto toFrames = [this](std::chrono::microseconds time) {
        // The limit keeps a stalled source from setting a target that cannot be reached within the
        // wait. 20 ms at 48000 Hz become 960 frames.
        const auto limited = std::clamp<std::chrono::microseconds>(time, 0us, kCollectLimit);
        return static_cast<std::int64_t>(std::llround(static_cast<double>(limited.count()) * m_rate / 1e6));
    };
    std::int64_t captured = m_framesRead;
    if (m_lastDelivery)
        captured += toFrames(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now()
                                                                                   - *m_lastDelivery));
    pa_stream* stream = m_stream.get();
    try {
        m_connection.run(lock, [stream](pa_context*) { return pa_stream_update_timing_info(stream, nullptr, nullptr); },
                         kCollectLimit);
    } catch (const PulseError&) {
        // Without fresh timing the estimate from the clock has to do.
        return captured;
    }
    pa_usec_t latency = 0;
    int negative = 0;
    // The stream is checked again because the writer may have torn it down while run() was
    // waiting.
    if (!m_stream || pa_stream_get_latency(stream, &latency, &negative) < 0 || negative != 0)
        return captured;
    // m_framesRead is read anew, since fragments may have arrived during run(); the larger
    // estimate wins, so less of the end is lost.
    return std::max(captured, m_framesRead + toFrames(std::chrono::microseconds(latency)));
}

void MicrophoneRecording::collectCaptured()
{
    // Taken before the timing request, so request and wait share one limit.
    const auto deadline = std::chrono::steady_clock::now() + kCollectLimit;
    PulseConnection::Lock lock(m_connection);
    if (!m_stream || pa_stream_get_state(m_stream.get()) != PA_STREAM_READY)
        return;
    const std::int64_t target = capturedFrames(lock);
    // From now on onRead() cuts off later frames; a negative value means that no stop was asked
    // for.
    m_stopFrame = target;
    // Also ends the wait when the stream is gone or has failed, as no more frames will come then.
    const auto collected = [this, target] {
        return !m_stream || pa_stream_get_state(m_stream.get()) != PA_STREAM_READY || m_framesRead >= target;
    };
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left > 0ms)
        m_connection.wait(lock, collected, left);
}

void MicrophoneRecording::teardownStream()
{
    // Not for use in a main loop callback, which already runs under this lock.
    PulseConnection::Lock lock(m_connection);
    m_stream.reset();
    m_connection.signal(); // a stop collecting the last frames ends at once
}

// Can be called repeatedly and from the writer thread itself, so it does not join. The stream goes
// first, so that no callback adds to a finished ring.
void MicrophoneRecording::endCapture()
{
    teardownStream();
    m_tap.ring.finish();
}

void MicrophoneRecording::joinWriter()
{
    if (m_writer.joinable())
        m_writer.join();
}

void MicrophoneRecording::writerLoop()
{
    auto nextCheck = std::chrono::steady_clock::now() + kWatchdogInterval;
    for (;;) {
        // Gives up after the watchdog interval, so the counters are checked even when no data
        // arrives.
        PCMBufferBox* box = m_tap.ring.take(kWatchdogInterval);
        if (box) {
            if (!m_discard && m_setup.beforeWrite)
                m_setup.beforeWrite();
            if (!m_discard)
                writeBuffer(*box);
            // Recycled only after writing, because the callback may fill the buffer again at once.
            m_pool->recycle(box);
        }
        if (std::chrono::steady_clock::now() >= nextCheck) {
            checkCounters();
            nextCheck = std::chrono::steady_clock::now() + kWatchdogInterval;
        }
        // Leaves only when nothing was taken and the ring is drained, so buffers queued before the
        // end are still handled.
        if (!box && m_tap.ring.isDrained())
            break;
    }
    if (m_sourceLost && !m_failure)
        m_setup.progress.finish();
}

void MicrophoneRecording::writeBuffer(const PCMBufferBox& box)
{
    // After a write error or at the maximum the remaining queue is skipped.
    if (!m_accepting || !m_file)
        return;
    const std::int64_t remaining = m_maximumFrames - m_framesWritten;
    if (remaining <= 0) {
        reachMaximum();
        return;
    }
    // With a maximum of 10000 frames and 8192 written, a buffer of 4096 adds only 1808.
    const std::int64_t frames = std::min(box.frameLength, remaining);
    if (frames <= 0)
        return;
    try {
        m_file->writeInterleaved(box.samples.data(), frames);
    } catch (const BelvaneError& error) {
        fail(CaptureError::audioWriteFailed(error.description()));
        return;
    }
    // Counted only after the write succeeded, so finish() knows what the file really holds.
    m_framesWritten += frames;
    const double elapsed = static_cast<double>(m_framesWritten) / m_rate;
    const bool atMaximum = m_framesWritten >= m_maximumFrames;
    // The report at the maximum ignores the interval, so the last one shows the full length.
    if (atMaximum || elapsed - m_lastProgressTime >= kProgressInterval) {
        const BufferLevel level = bufferLevel(box, frames);
        m_setup.progress.yield(CaptureProgress(elapsed, level.peak, {WaveformSample(level.peak, level.rms)}));
        m_lastProgressTime = elapsed;
    }
    if (atMaximum)
        reachMaximum();
}

void MicrophoneRecording::checkCounters()
{
    const CaptureDiagnostics counters = m_tap.diagnostics.value();
    // A copy failure goes before a loss: it discards the recording, while a loss keeps the part
    // written so far.
    if (counters.bufferCopyFailures > 0)
        fail(CaptureError::bufferCopyFailed());
    else if (counters.buffersDropped > 0)
        overflow();
}

// The boxes still queued came before the first loss: they are written.
void MicrophoneRecording::overflow()
{
    // The counters never go back, so each later check arrives here again; the first failure
    // stands.
    if (m_failure)
        return;
    m_failure = CaptureError::bufferOverflow();
    endCapture();
    m_setup.progress.finish();
}

// The progress stream stays open: its last report has the full length.
void MicrophoneRecording::reachMaximum()
{
    m_accepting = false;
    endCapture();
}

void MicrophoneRecording::fail(const CaptureError& error)
{
    if (m_failure)
        return;
    m_failure = error;
    // Unlike overflow(), this also stops the writing of buffers still queued.
    m_accepting = false;
    endCapture();
    m_setup.progress.finish();
}

// Call only after joinWriter(): it reads the writer's failure, frame count and file without a
// lock.
MicrophoneRecording::FinishedFile MicrophoneRecording::finish()
{
    m_setup.progress.finish();
    std::optional<CaptureError> failure = m_failure;
    if (m_file) {
        try {
            m_file->close();
        } catch (const BelvaneError& error) {
            // Replaces even an earlier overflow, since a file that did not close properly is not
            // kept as a part.
            failure = CaptureError::audioWriteFailed(error.description());
        }
        m_file.reset();
    }
    if (!failure) {
        // Losses since the watchdog last looked count too.
        const CaptureDiagnostics counters = m_tap.diagnostics.value();
        if (counters.bufferCopyFailures > 0)
            failure = CaptureError::bufferCopyFailed();
        else if (counters.buffersDropped > 0)
            failure = CaptureError::bufferOverflow();
    }
    // What was written before a loss is whole and in order; it is kept.
    const bool keepsPart = failure && failure->kind() == CaptureError::Kind::bufferOverflow && m_framesWritten > 0;
    // Only a loss after at least one written frame gets past this point; every other failure
    // removes the file.
    if (failure && !keepsPart) {
        QFile::remove(m_setup.path);
        throw *failure;
    }
    if (m_framesWritten == 0) {
        QFile::remove(m_setup.path);
        throw CaptureError::noAudioCaptured();
    }
    // Length and format are read back from the closed file, not taken from the counters: 96000
    // frames at 48000 Hz give 2 s.
    const AudioFileReader reader(m_setup.path, "caf");
    if (reader.length() <= 0 || reader.sampleRate() <= 0) {
        QFile::remove(m_setup.path);
        throw CaptureError::noAudioCaptured();
    }
    return {static_cast<double>(reader.length()) / reader.sampleRate(), reader.sampleRate(), reader.channelCount(),
            failure};
}

} // namespace belvane::audio
