#pragma once

#include "BelvaneAudio/soundserver/PulseHandles.h"

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace belvane::audio {

// A failure reported by the sound server or the client library. code() is a
// PA_ERR_* value (PA_ERR_TIMEOUT when a wait ran out of time).
class PulseError : public std::runtime_error {
public:
    explicit PulseError(int code);
    int code() const noexcept { return m_code; }

private:
    int m_code = 0;
};

struct PulseServerInfo {
    std::string defaultSinkName;
    std::string defaultSourceName;
    std::string serverName;
    std::string serverVersion;

    bool operator==(const PulseServerInfo&) const = default;
};

// One connection to the sound server: a threaded main loop with its own
// thread and one context on it. Everything that talks to libpulse through it
// holds a Lock; callbacks run on the loop's thread with the lock already held
// and must not wait. Blocking calls (connect, wait, run, serverInfo) must not
// be made from the loop's thread; every one of them has a deadline.
//
// With reconnect on, a context that the server drops (a restart, a crash) is
// replaced after a short delay, again and again until a server answers; the
// ready handler then runs for the new context. Streams made on a lost context
// fail with it and are not carried over: their owners make new ones.
//
// A waiting call releases the lock only once, so hold exactly one Lock when
// calling wait, run, waitUntilReady or serverInfo, and none when calling
// connect (it takes its own). Destroy every stream made on the connection
// before the connection, and never destroy the connection from its loop's
// thread.
class PulseConnection {
public:
    struct Options {
        std::string applicationName = "Belvane";
        // Empty: the server that PULSE_SERVER or the client configuration names.
        std::string server;
        // The loop thread's name; Linux keeps 15 characters.
        std::string threadName = "belvane-pulse";
        bool reconnect = false;
        std::chrono::milliseconds reconnectDelay{500};
    };

    // Holds the main loop's lock for its lifetime (libpulse's lock is recursive).
    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop = nullptr;
    };

    explicit PulseConnection(Options options);
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects to the server of the options and waits until the context is ready; never starts a server. Returns at
    // once when already connected. Throws PulseError when refused or out of time.
    void connect(std::chrono::milliseconds timeout);

    // The current context, or null before the first connect. Valid only while
    // the lock is held: a reconnect replaces it.
    pa_context* context(const Lock& lock) const;
    bool isReady(const Lock& lock) const;

    // Waits, releasing the lock meanwhile, until done() holds or the timeout
    // passes; returns done(). done() is checked again whenever a callback calls
    // signal() and whenever the context changes state.
    bool wait(Lock& lock, const std::function<bool()>& done, std::chrono::milliseconds timeout);
    // Wakes every wait; for callbacks on the loop's thread (or with the lock held).
    void signal();

    // Starts an operation with start(context) and waits until it is done.
    // Throws PulseError when it cannot start, when the context fails
    // meanwhile, or when it runs out of time (the operation is then cancelled).
    void run(Lock& lock, const std::function<pa_operation*(pa_context*)>& start,
             std::chrono::milliseconds timeout);

    // Waits until a stream left CREATING; throws PulseError unless it is ready.
    // Installs a state callback on the stream that wakes the waits.
    void waitUntilReady(Lock& lock, pa_stream* stream, std::chrono::milliseconds timeout);

    PulseServerInfo serverInfo(Lock& lock, std::chrono::milliseconds timeout);

    // Runs on the loop's thread, lock held, each time a context becomes ready:
    // after the first connect and after every reconnect. Set before connect().
    void setReadyHandler(std::function<void(pa_context*)> handler);
    // Runs on the loop's thread, lock held, when a ready context is lost.
    void setLostHandler(std::function<void()> handler);

    // The error code of the last failure of the context (PA_OK if none).
    int lastError(const Lock& lock) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace belvane::audio
