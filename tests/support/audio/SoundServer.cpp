/*
 * Plays and records float samples through libpulse streams on a shared PulseConnection, and runs
 * pactl, all against the server named in environment variables. Playback and recording open alike:
 * connect, take the connection's lock, create the stream, connect it and wait until it is ready.
 * After that the stream callbacks signal the connection, so that waits on it can test their
 * conditions again. The recorder's samples and hole count are filled by its read callback, and the
 * accessors take the lock before they touch them.
 */
#include "tests/support/audio/SoundServer.h"

#include "tests/support/ChildProcess.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace belvane::test {

using namespace std::chrono_literals;
using audio::PulseConnection;
using audio::PulseError;

std::string soundServerVariable(const char* name)
{
    // A variable set to an empty string counts as missing too.
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        throw std::runtime_error(std::string(name)
                                 + " is not set: start the test sound server with scripts/test-sound-server.sh");
    return value.toStdString();
}

std::string testSinkName()
{
    return soundServerVariable("BELVANE_TEST_SINK");
}

std::string testMicName()
{
    return soundServerVariable("BELVANE_TEST_MIC");
}

QString pactl(const QStringList& arguments)
{
    // Called only for its throw: without PULSE_SERVER, pactl would fall back to the user's default
    // server.
    soundServerVariable("PULSE_SERVER");
    const ChildProcessResult run = runChildProcess(QStringLiteral("pactl"), arguments, 10s);
    if (!run.finished || run.exitCode != 0)
        throw std::runtime_error("pactl " + arguments.join(QLatin1Char(' ')).toStdString() + " failed: "
                                 + run.standardError.toStdString());
    return QString::fromUtf8(run.standardOutput).trimmed();
}

std::vector<float> sineTone(double frequency, float amplitude, int rate, int channels, std::int64_t frames)
{
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        // The phase comes from the frame index, not a running sum, so rounding errors don't build
        // up. At 1000 Hz and a rate of 48000, frame 12 gives a quarter turn and so the full
        // amplitude.
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(frame) / rate;
        const auto value = static_cast<float>(amplitude * std::sin(phase));
        for (int channel = 0; channel < channels; ++channel)
            samples[static_cast<std::size_t>(frame * channels + channel)] = value;
    }
    return samples;
}

namespace {

pa_sample_spec floatSpec(int rate, int channels)
{
    return pa_sample_spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(rate), static_cast<std::uint8_t>(channels)};
}

void signalOnWrite(pa_stream*, std::size_t, void* userdata)
{
    // The byte count is ignored because the waiting loop asks the stream for its writable size
    // itself.
    static_cast<PulseConnection*>(userdata)->signal();
}

} // namespace

void playSamples(PulseConnection& connection, const std::string& sink, const std::vector<float>& samples, int rate,
                 int channels)
{
    connection.connect(5s);
    PulseConnection::Lock lock(connection);
    const pa_sample_spec spec = floatSpec(rate, channels);
    audio::PulseStreamHandle stream(pa_stream_new(connection.context(lock), "Testton", &spec, nullptr));
    if (!stream)
        throw PulseError(pa_context_errno(connection.context(lock)));
    if (pa_stream_connect_playback(stream.get(), sink.c_str(), nullptr, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
        throw PulseError(pa_context_errno(connection.context(lock)));
    connection.waitUntilReady(lock, stream.get(), 5s);
    pa_stream_set_write_callback(stream.get(), &signalOnWrite, &connection);

    const auto* bytes = reinterpret_cast<const char*>(samples.data());
    const std::size_t size = samples.size() * sizeof(float);
    std::size_t offset = 0;
    while (offset < size) {
        if (!connection.wait(lock, [&] { return pa_stream_writable_size(stream.get()) > 0; }, 5s))
            throw PulseError(PA_ERR_TIMEOUT);
        // Sizes and offsets are in bytes: 48000 stereo frames make 384000. The last chunk is cut
        // to what remains, so the write never runs past the vector.
        const std::size_t chunk = std::min(size - offset, pa_stream_writable_size(stream.get()));
        // With no free callback libpulse copies the bytes, so the stream keeps no pointer into the
        // caller's vector.
        if (pa_stream_write(stream.get(), bytes + offset, chunk, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            throw PulseError(pa_context_errno(connection.context(lock)));
        offset += chunk;
    }
    // Writing only queues the data; the drain operation completes once the server has played it.
    connection.run(lock, [&](pa_context*) { return pa_stream_drain(stream.get(), nullptr, nullptr); }, 10s);
    // Released while the lock is still held. On a throw the same order holds, since the stream was
    // declared after the lock and is destroyed first.
    stream.reset();
}

PulseRecorder::PulseRecorder(PulseConnection& connection, const std::string& source, int rate, int channels)
    : m_connection(connection)
    , m_channels(channels)
{
    connection.connect(5s);
    PulseConnection::Lock lock(connection);
    const pa_sample_spec spec = floatSpec(rate, channels);
    m_stream.reset(pa_stream_new(connection.context(lock), "Testaufnahme", &spec, nullptr));
    if (!m_stream)
        throw PulseError(pa_context_errno(connection.context(lock)));
    // Small fragments, so what was played arrives soon.
    const std::uint32_t fragment = static_cast<std::uint32_t>(1024 * channels * sizeof(float));
    // The value -1 leaves a field to the server; only the fragment size is chosen. In stereo it is
    // 1024 * 2 * 4 = 8192 bytes, about 21 ms at 48 kHz.
    const pa_buffer_attr attributes{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                                    static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), fragment};
    // Set before connecting, so the first fragment already finds its reader. The callback keeps a
    // raw pointer to this object, which therefore must stay at its address.
    pa_stream_set_read_callback(m_stream.get(), &PulseRecorder::onRead, this);
    if (pa_stream_connect_record(m_stream.get(), source.c_str(), &attributes,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE))
        < 0)
        throw PulseError(pa_context_errno(connection.context(lock)));
    connection.waitUntilReady(lock, m_stream.get(), 5s);
}

PulseRecorder::~PulseRecorder()
{
    // The stream goes under the lock and before the other members, because onRead writes to them
    // through its raw pointer.
    PulseConnection::Lock lock(m_connection);
    m_stream.reset();
}

void PulseRecorder::onRead(pa_stream* stream, std::size_t, void* userdata)
{
    auto* self = static_cast<PulseRecorder*>(userdata);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t length = 0;
        // A length of zero means the buffer is empty, and then there is no fragment to drop.
        if (pa_stream_peek(stream, &data, &length) < 0 || length == 0)
            break;
        // Null data with a length is a gap in the recording. It is counted but adds no samples, so
        // later audio moves up in the vector.
        if (data) {
            const auto* samples = static_cast<const float*>(data);
            self->m_samples.insert(self->m_samples.end(), samples, samples + length / sizeof(float));
        } else {
            ++self->m_holes;
        }
        pa_stream_drop(stream);
    }
    self->m_connection.signal();
}

bool PulseRecorder::waitForFrames(std::int64_t frames, std::chrono::milliseconds timeout)
{
    PulseConnection::Lock lock(m_connection);
    // Frames become single samples here: 480 stereo frames need 960 entries.
    const auto wanted = static_cast<std::size_t>(frames * m_channels);
    return m_connection.wait(lock, [&] { return m_samples.size() >= wanted; }, timeout);
}

std::vector<float> PulseRecorder::samples()
{
    PulseConnection::Lock lock(m_connection);
    // The copy is made before the lock is released, since onRead may grow the vector at any later
    // time.
    return m_samples;
}

std::int64_t PulseRecorder::holes()
{
    PulseConnection::Lock lock(m_connection);
    return m_holes;
}

} // namespace belvane::test
