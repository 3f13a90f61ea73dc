/*
 * Records a sound server's monitor source and passes the audio to a MonitorStreamOutput. Starting
 * opens the stream corked, tells the output the format, installs the callbacks and only then
 * uncorks, so the output is prepared before the first delivery. From then on the read callback
 * drives the output on the loop's thread until the stream fails, the connection is lost or stop()
 * releases the stream. The ended flag, guarded by the loop's lock, lets only the first of these
 * ends count, so the output hears of at most one unrequested stop.
 */
#include "BelvaneAudio/capture/MonitorCaptureStream.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/soundserver/PulseConnection.h"

#include <utility>

namespace belvane::audio {

namespace {

constexpr std::uint32_t kRate = 48000;
constexpr std::uint8_t kChannels = 2;
// About 21 ms at 48 kHz: steady delivery, and little left on the server at the stop.
constexpr std::uint32_t kFragmentFrames = 1024;

// Lives on cork()'s stack and is filled in by onCorked(). Keeping done apart from succeeded
// distinguishes a refusal from an answer that never came; cork() returns true only when both are
// set.
struct CorkResult {
    PulseConnection* connection = nullptr;
    bool done = false;
    bool succeeded = false;
};

void onCorked(pa_stream*, int success, void* userdata)
{
    auto* result = static_cast<CorkResult*>(userdata);
    result->done = true;
    result->succeeded = success != 0;
    result->connection->signal();
}

} // namespace

struct MonitorCaptureStream::Impl {
    Configuration configuration;
    MonitorStreamOutput* output = nullptr;
    PulseConnection connection;
    // libpulse objects are not thread-safe, so this is reset only with the loop's lock held.
    PulseStreamHandle stream;
    // Set from the opened stream before the read callback is installed, which divides by it;
    // stereo 32-bit float gives 8.
    std::size_t frameBytes = 0;
    // Touched on the loop's thread or with its lock held.
    bool ended = false;

    Impl(Configuration config, MonitorStreamOutput& out, std::string server)
        : configuration(std::move(config))
        , output(&out)
        , connection(connectionOptions(std::move(server)))
    {
    }

    static PulseConnection::Options connectionOptions(std::string server)
    {
        PulseConnection::Options options;
        options.server = std::move(server);
        options.threadName = "belvane-sysrec";
        return options;
    }

    // Loop thread, lock held.
    void endWithError(int code) noexcept
    {
        if (ended)
            return;
        ended = true;
        // The context may report no error although the stream is over; the substitute keeps PA_OK
        // from reaching the output as the reason.
        output->stoppedWithError(code == PA_OK ? PA_ERR_CONNECTIONTERMINATED : code);
    }

    static void onRead(pa_stream* stream, std::size_t, void* userdata) noexcept
    {
        auto* self = static_cast<Impl*>(userdata);
        while (!self->ended && pa_stream_readable_size(stream) > 0) {
            const void* data = nullptr;
            std::size_t length = 0;
            // Length 0 means nothing is buffered, and then pa_stream_drop() must not be called. A
            // null pointer with a length is a hole, which does have to be dropped to move on.
            if (pa_stream_peek(stream, &data, &length) < 0 || length == 0)
                break;
            // For example, 8192 bytes at 8 bytes a frame are 1024 frames.
            const auto frames = static_cast<std::int64_t>(length / self->frameBytes);
            // A hole, or a piece of a frame, is audio the recording will not have.
            if (!data || length % self->frameBytes != 0)
                self->output->lost();
            else
                self->output->deliver(static_cast<const float*>(data), frames);
            pa_stream_drop(stream);
        }
    }

    static void onState(pa_stream* stream, void* userdata) noexcept
    {
        auto* self = static_cast<Impl*>(userdata);
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
            self->endWithError(pa_context_errno(pa_stream_get_context(stream)));
        self->connection.signal();
    }

    // Lock held; starts corked or uncorked and waits for the server's answer.
    bool cork(PulseConnection::Lock& lock, bool paused, std::chrono::milliseconds timeout)
    {
        CorkResult result{&connection};
        pa_stream* target = stream.get();
        connection.run(lock, [&](pa_context*) { return pa_stream_cork(target, paused ? 1 : 0, &onCorked, &result); },
                       timeout);
        return result.done && result.succeeded;
    }

    // Asks the context while there is one, otherwise the connection's stored error. PA_OK becomes
    // PA_ERR_UNKNOWN, so an exception built from this names an error.
    int contextError(const PulseConnection::Lock& lock) const
    {
        pa_context* context = connection.context(lock);
        const int code = context ? pa_context_errno(context) : connection.lastError(lock);
        return code == PA_OK ? PA_ERR_UNKNOWN : code;
    }

    // Needs a connected context and the lock. A throw can leave the stream set; start() releases
    // it.
    void startLocked(PulseConnection::Lock& lock, std::chrono::milliseconds timeout)
    {
        const pa_sample_spec& spec = configuration.sampleSpec;
        pa_channel_map map{};
        pa_channel_map_init_stereo(&map);
        stream.reset(pa_stream_new(connection.context(lock), "Systemaudio", &spec, &map));
        if (!stream)
            throw CaptureError::soundServer(contextError(lock));
        // The value -1 leaves a buffer attribute to the server; only the last one, the fragment
        // size, is chosen here.
        const auto unset = static_cast<std::uint32_t>(-1);
        const pa_buffer_attr attributes{unset, unset, unset, unset, configuration.fragmentBytes};
        if (pa_stream_connect_record(stream.get(), configuration.sourceName.c_str(), &attributes, configuration.flags)
            < 0)
            throw CaptureError::soundServer(contextError(lock));
        connection.waitUntilReady(lock, stream.get(), timeout);

        const pa_sample_spec* actual = pa_stream_get_sample_spec(stream.get());
        const MonitorStreamFormat format{actual->format == PA_SAMPLE_FLOAT32LE, double(actual->rate),
                                         int(actual->channels)};
        frameBytes = pa_frame_size(actual);
        // May throw, for instance when the output cannot allocate its queue; no callback is
        // installed yet at that point.
        output->prepare(format);
        // Installed only once the stream is ready, so a failure while connecting surfaces as an
        // exception from start() and not through stoppedWithError().
        pa_stream_set_state_callback(stream.get(), &Impl::onState, this);
        pa_stream_set_read_callback(stream.get(), &Impl::onRead, this);
        connection.setLostHandler([this] { endWithError(PA_ERR_CONNECTIONTERMINATED); });
        if (!cork(lock, false, timeout))
            throw CaptureError::soundServer(contextError(lock));
    }
};

MonitorCaptureStream::Configuration MonitorCaptureStream::configurationFor(const SystemAudioTarget& target)
{
    Configuration configuration;
    configuration.sampleSpec = pa_sample_spec{PA_SAMPLE_FLOAT32LE, kRate, kChannels};
    configuration.sourceName = target.monitorSourceName.toStdString();
    // Leaving DONT_INHIBIT_AUTO_SUSPEND out keeps the output awake while recording.
    configuration.flags
        = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    // 1024 frames × 2 channels × 4 bytes = 8192 bytes.
    configuration.fragmentBytes = kFragmentFrames * kChannels * sizeof(float);
    return configuration;
}

MonitorCaptureStream::MonitorCaptureStream(const SystemAudioTarget& target, MonitorStreamOutput& output,
                                           std::string server)
    : m_impl(std::make_unique<Impl>(configurationFor(target), output, std::move(server)))
{
}

MonitorCaptureStream::~MonitorCaptureStream()
{
    // The handler captures the Impl and reaches the output through it, so it is cleared before the
    // stream is taken down.
    m_impl->connection.setLostHandler({});
    PulseConnection::Lock lock(m_impl->connection);
    m_impl->stream.reset();
}

const MonitorCaptureStream::Configuration& MonitorCaptureStream::configuration() const
{
    return m_impl->configuration;
}

void MonitorCaptureStream::start(std::chrono::milliseconds timeout)
{
    try {
        m_impl->connection.connect(timeout);
        PulseConnection::Lock lock(m_impl->connection);
        m_impl->startLocked(lock, timeout);
    } catch (const PulseError& error) {
        // Unwinding has already released the lock taken in the try block, so it is taken again to
        // reset the stream.
        PulseConnection::Lock lock(m_impl->connection);
        m_impl->stream.reset();
        throw CaptureError::soundServer(error.code());
    } catch (...) {
        PulseConnection::Lock lock(m_impl->connection);
        m_impl->stream.reset();
        throw;
    }
}

void MonitorCaptureStream::stop(std::chrono::milliseconds timeout)
{
    PulseConnection::Lock lock(m_impl->connection);
    if (!m_impl->stream)
        return;
    // Only a ready stream can answer a cork request. One that has already ended skips it, and with
    // paused still true the stop succeeds quietly.
    const bool live = !m_impl->ended && pa_stream_get_state(m_impl->stream.get()) == PA_STREAM_READY;
    bool paused = true;
    int code = PA_OK;
    if (live) {
        try {
            paused = m_impl->cork(lock, true, timeout);
            if (!paused)
                code = m_impl->contextError(lock);
        } catch (const PulseError& error) {
            // The server went away during the stop: the stream has ended with it.
            paused = m_impl->ended;
            code = error.code();
        }
    }
    // Set before the stream is released, so a state change caused by the release is not reported
    // to the output as a stop of its own.
    m_impl->ended = true;
    m_impl->stream.reset();
    // Thrown only after the release, so even a failed stop leaves no stream behind and a second
    // call returns at the null check.
    if (!paused)
        throw CaptureError::soundServer(code);
}

} // namespace belvane::audio
