/*
 * Runs a libpulse context on a threaded main loop and turns its callbacks into blocking calls with
 * deadlines. Callbacks on the loop's thread record a result or a state and signal the loop; wait()
 * sleeps until such a signal and checks its condition again, and connect, run and waitUntilReady
 * are built on it. The loop's lock guards the state that callers and callbacks share. A failed
 * context is not repaired: scheduleReconnect arms a timer, whose callback makes a new context
 * through startContext. Requests need a ready context, so connect comes before run and serverInfo.
 */
#include "BelvaneAudio/soundserver/PulseConnection.h"

#include <stdexcept>
#include <utility>

namespace belvane::audio {

namespace {

// Zero and negative durations become 0, because pa_usec_t is unsigned and a negative count would
// turn into an enormous delay; 500 ms gives 500000.
pa_usec_t toMicroseconds(std::chrono::milliseconds duration)
{
    return duration.count() <= 0 ? 0 : static_cast<pa_usec_t>(duration.count()) * PA_USEC_PER_MSEC;
}

// A time event on the loop that wakes the waiters once the deadline passes.
struct Deadline {
    pa_threaded_mainloop* loop = nullptr;
    bool expired = false;
};

void onDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* deadline = static_cast<Deadline*>(userdata);
    deadline->expired = true;
    pa_threaded_mainloop_signal(deadline->loop, 0);
}

struct TimeEventDeleter {
    pa_mainloop_api* api = nullptr;
    void operator()(pa_time_event* event) const noexcept { api->time_free(event); }
};
using TimeEventHandle = std::unique_ptr<pa_time_event, TimeEventDeleter>;

TimeEventHandle newTimer(pa_mainloop_api* api, std::chrono::milliseconds delay,
                         pa_time_event_cb_t callback, void* userdata)
{
    timeval when {};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, toMicroseconds(delay));
    return TimeEventHandle(api->time_new(api, &when, callback, userdata), TimeEventDeleter{api});
}

void signalLoop(pa_operation*, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

void signalLoopOnStream(pa_stream*, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
}

std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// A null info means the request failed, and the result then keeps its empty strings. Otherwise the
// strings are copied, since libpulse's own are valid only during the callback.
void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    if (!info)
        return;
    auto* result = static_cast<PulseServerInfo*>(userdata);
    *result = PulseServerInfo{text(info->default_sink_name), text(info->default_source_name),
                              text(info->server_name), text(info->server_version)};
}

} // namespace

PulseError::PulseError(int code)
    : std::runtime_error(text(pa_strerror(code)))
    , m_code(code)
{
}

struct PulseConnection::Impl {
    Options options;
    PulseThreadedMainLoopHandle loop;
    PulseContextHandle context;
    TimeEventHandle reconnectTimer;
    std::function<void(pa_context*)> readyHandler;
    std::function<void()> lostHandler;
    int lastError = PA_OK;
    // Tells the loss of a working connection from an attempt that never succeeded; only the loss
    // runs lostHandler.
    bool wasReady = false;
    bool closing = false;

    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(loop.get()); }

    // Makes a fresh context and starts connecting it; lock held.
    void startContext()
    {
        // The old context goes first. Its deleter clears the callbacks before disconnecting, so
        // this deliberate end does not reach onContextState and count as a loss.
        context.reset();
        wasReady = false;
        context.reset(pa_context_new(api(), options.applicationName.c_str()));
        if (!context) {
            lastError = PA_ERR_INTERNAL;
            scheduleReconnect();
            return;
        }
        pa_context_set_state_callback(context.get(), &Impl::onContextState, this);
        const char* server = options.server.empty() ? nullptr : options.server.c_str();
        if (pa_context_connect(context.get(), server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            lastError = pa_context_errno(context.get());
            scheduleReconnect();
        }
    }

    // At most one timer is pending: a failing connect can show up both in the state callback and
    // in the return value, and the second call then does nothing.
    void scheduleReconnect()
    {
        if (!options.reconnect || closing || reconnectTimer)
            return;
        reconnectTimer = newTimer(api(), options.reconnectDelay, &Impl::onReconnectTimer, this);
    }

    static void onReconnectTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
    {
        auto* self = static_cast<Impl*>(userdata);
        // Cleared before startContext, because scheduleReconnect refuses while the handle is set;
        // a failed attempt could otherwise not arm the next one.
        self->reconnectTimer.reset();
        if (!self->closing)
            self->startContext();
    }

    static void onContextState(pa_context* context, void* userdata)
    {
        auto* self = static_cast<Impl*>(userdata);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            self->wasReady = true;
            self->lastError = PA_OK;
            if (self->readyHandler)
                self->readyHandler(context);
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            self->lastError = pa_context_errno(context);
            // A context can end without an error of its own; the substitute keeps connect from
            // throwing an error that says PA_OK.
            if (self->lastError == PA_OK)
                self->lastError = PA_ERR_CONNECTIONTERMINATED;
            if (self->wasReady && self->lostHandler)
                self->lostHandler();
            self->wasReady = false;
            // The context cannot be released inside its own callback; the
            // reconnect timer replaces it.
            self->scheduleReconnect();
        }
        pa_threaded_mainloop_signal(self->loop.get(), 0);
    }

    bool contextReady() const
    {
        return context && pa_context_get_state(context.get()) == PA_CONTEXT_READY;
    }
};

PulseConnection::Lock::Lock(PulseConnection& connection)
    : m_loop(connection.m_impl->loop.get())
{
    pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(m_loop);
}

PulseConnection::PulseConnection()
    : PulseConnection(Options{})
{
}

PulseConnection::PulseConnection(Options options)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->options = std::move(options);
    m_impl->loop.reset(pa_threaded_mainloop_new());
    if (!m_impl->loop)
        throw PulseError(PA_ERR_INTERNAL);
    pa_threaded_mainloop_set_name(m_impl->loop.get(), m_impl->options.threadName.c_str());
    if (pa_threaded_mainloop_start(m_impl->loop.get()) < 0) {
        pa_threaded_mainloop_free(m_impl->loop.release());
        throw PulseError(PA_ERR_INTERNAL);
    }
}

PulseConnection::~PulseConnection()
{
    {
        // With the lock held no callback is running while the timer and the context go, and once
        // closing is set nothing arms a new timer.
        Lock lock(*this);
        m_impl->closing = true;
        m_impl->reconnectTimer.reset();
        m_impl->context.reset();
    }
    // After the unlock, since stopping the loop joins its thread, which may need the lock to
    // finish.
    m_impl->loop.reset();
}

void PulseConnection::connect(std::chrono::milliseconds timeout)
{
    Lock lock(*this);
    if (m_impl->contextReady())
        return;
    // An attempt already under way, from an earlier call that timed out or from the reconnect
    // timer, is joined rather than restarted.
    const bool connecting = m_impl->context && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_impl->context.get()));
    if (!connecting) {
        // A pending timer could fire during the wait and replace the context started here.
        m_impl->reconnectTimer.reset();
        m_impl->startContext();
    }
    wait(lock, [this] {
        return !m_impl->context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_impl->context.get()))
            || m_impl->contextReady();
    }, timeout);
    if (m_impl->contextReady())
        return;
    const bool failed = !m_impl->context || !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_impl->context.get()));
    throw PulseError(failed ? m_impl->lastError : PA_ERR_TIMEOUT);
}

pa_context* PulseConnection::context(const Lock&) const
{
    return m_impl->context.get();
}

bool PulseConnection::isReady(const Lock&) const
{
    return m_impl->contextReady();
}

int PulseConnection::lastError(const Lock&) const
{
    return m_impl->lastError;
}

bool PulseConnection::wait(Lock&, const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    pa_threaded_mainloop* loop = m_impl->loop.get();
    // Waiting here on the loop's own thread would block the very thread that has to deliver the
    // signal.
    if (pa_threaded_mainloop_in_thread(loop))
        throw std::logic_error("PulseConnection::wait on the loop's own thread");
    if (done())
        return true;
    // Declared before the timer and so destroyed after it: the time event never points at a dead
    // Deadline.
    Deadline deadline{loop};
    const TimeEventHandle timer = newTimer(m_impl->api(), timeout, &onDeadline, &deadline);
    // A wakeup proves nothing by itself, since a signal on the loop wakes all its waiters, so the
    // condition is tested each time.
    while (!done() && !deadline.expired)
        pa_threaded_mainloop_wait(loop);
    return done();
}

void PulseConnection::signal()
{
    pa_threaded_mainloop_signal(m_impl->loop.get(), 0);
}

void PulseConnection::run(Lock& lock, const std::function<pa_operation*(pa_context*)>& start,
                          std::chrono::milliseconds timeout)
{
    pa_context* context = m_impl->context.get();
    if (!m_impl->contextReady())
        throw PulseError(m_impl->lastError == PA_OK ? PA_ERR_BADSTATE : m_impl->lastError);
    const PulseOperationHandle operation(start(context));
    if (!operation)
        throw PulseError(pa_context_errno(context));
    pa_operation_set_state_callback(operation.get(), &signalLoop, m_impl->loop.get());
    // The lock is free during the wait, so the context may fail or be replaced by a reconnect.
    // Comparing the pointer catches a replacement that is already ready again.
    const auto finished = [&] {
        return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING
            || m_impl->context.get() != context || !m_impl->contextReady();
    };
    const bool ended = wait(lock, finished, timeout);
    pa_operation_set_state_callback(operation.get(), nullptr, nullptr);
    if (pa_operation_get_state(operation.get()) == PA_OPERATION_DONE)
        return;
    if (!ended) {
        pa_operation_cancel(operation.get());
        throw PulseError(PA_ERR_TIMEOUT);
    }
    // If a reconnect has already succeeded, lastError is back to PA_OK, so the lost connection is
    // reported instead.
    throw PulseError(m_impl->lastError == PA_OK ? PA_ERR_CONNECTIONTERMINATED : m_impl->lastError);
}

void PulseConnection::waitUntilReady(Lock& lock, pa_stream* stream, std::chrono::milliseconds timeout)
{
    pa_stream_set_state_callback(stream, &signalLoopOnStream, m_impl->loop.get());
    wait(lock, [stream] { return pa_stream_get_state(stream) != PA_STREAM_CREATING; }, timeout);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY)
        return;
    if (state == PA_STREAM_CREATING)
        throw PulseError(PA_ERR_TIMEOUT);
    // A failed stream lets go of its context; the error stands on ours.
    const int code = m_impl->context ? pa_context_errno(m_impl->context.get()) : m_impl->lastError;
    throw PulseError(code == PA_OK ? PA_ERR_UNKNOWN : code);
}

PulseServerInfo PulseConnection::serverInfo(Lock& lock, std::chrono::milliseconds timeout)
{
    PulseServerInfo info;
    // The callback writes into this stack frame. On a timeout run cancels the operation before it
    // throws, so onServerInfo cannot write there later.
    run(lock, [&info](pa_context* context) { return pa_context_get_server_info(context, &onServerInfo, &info); },
        timeout);
    return info;
}

void PulseConnection::setReadyHandler(std::function<void(pa_context*)> handler)
{
    // The loop's thread reads the handler under the lock, so replacing it needs the lock too. A
    // context that is already ready does not trigger the new handler.
    Lock lock(*this);
    m_impl->readyHandler = std::move(handler);
}

void PulseConnection::setLostHandler(std::function<void()> handler)
{
    Lock lock(*this);
    m_impl->lostHandler = std::move(handler);
}

} // namespace belvane::audio
