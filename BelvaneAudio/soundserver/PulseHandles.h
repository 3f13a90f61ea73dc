#pragma once

#include <pulse/pulseaudio.h>

#include <memory>

namespace belvane::audio {

// Owning handles for libpulse objects. Streams, contexts and operations must be
// released with the main loop's lock held (see PulseConnection::Lock); the
// main loop itself never from its own thread and never with its lock held.

struct PulseStreamDeleter {
    void operator()(pa_stream* stream) const noexcept
    {
        // Clear the callbacks first: disconnecting reports the end of the
        // stream through them, and their owner may already be half gone.
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_set_overflow_callback(stream, nullptr, nullptr);
        pa_stream_set_started_callback(stream, nullptr, nullptr);
        pa_stream_set_moved_callback(stream, nullptr, nullptr);
        pa_stream_set_suspended_callback(stream, nullptr, nullptr);
        pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
        pa_stream_set_buffer_attr_callback(stream, nullptr, nullptr);
        pa_stream_set_event_callback(stream, nullptr, nullptr);
        // A stream still being created cannot be disconnected yet; it ends
        // with its context.
        if (pa_stream_get_state(stream) == PA_STREAM_READY)
            pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};

struct PulseContextDeleter {
    void operator()(pa_context* context) const noexcept
    {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_set_event_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

struct PulseThreadedMainLoopDeleter {
    void operator()(pa_threaded_mainloop* loop) const noexcept
    {
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }
};

struct PulseOperationDeleter {
    void operator()(pa_operation* operation) const noexcept { pa_operation_unref(operation); }
};

struct PulseProplistDeleter {
    void operator()(pa_proplist* list) const noexcept { pa_proplist_free(list); }
};

using PulseStreamHandle = std::unique_ptr<pa_stream, PulseStreamDeleter>;
using PulseContextHandle = std::unique_ptr<pa_context, PulseContextDeleter>;
using PulseThreadedMainLoopHandle = std::unique_ptr<pa_threaded_mainloop, PulseThreadedMainLoopDeleter>;
using PulseOperationHandle = std::unique_ptr<pa_operation, PulseOperationDeleter>;
using PulseProplistHandle = std::unique_ptr<pa_proplist, PulseProplistDeleter>;

} // namespace belvane::audio
