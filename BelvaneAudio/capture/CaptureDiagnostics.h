#pragma once

#include <cstdint>
#include <mutex>

namespace belvane {

// What happened to the tap calls of one recording.
struct CaptureDiagnostics {
    std::uint64_t callbacksReceived = 0;
    std::uint64_t buffersEnqueued = 0;
    std::uint64_t buffersDropped = 0; // no free buffer, the ring was full, or the server left a hole
    std::uint64_t bufferCopyFailures = 0;

    static CaptureDiagnostics empty() { return {}; }
    bool operator==(const CaptureDiagnostics&) const = default;
};

// The counters shared by the tap, the watchdog and diagnostics(), each change
// and each read under one small lock, never held with the pool's.
class CaptureCallbackDiagnostics {
public:
    void countCallback() { change(&CaptureDiagnostics::callbacksReceived); }
    void countEnqueued() { change(&CaptureDiagnostics::buffersEnqueued); }
    void countDropped() { change(&CaptureDiagnostics::buffersDropped); }
    void countCopyFailure() { change(&CaptureDiagnostics::bufferCopyFailures); }

    CaptureDiagnostics value() const
    {
        std::scoped_lock lock(m_lock);
        return m_value;
    }

private:
    void change(std::uint64_t CaptureDiagnostics::*counter)
    {
        std::scoped_lock lock(m_lock);
        ++(m_value.*counter);
    }

    mutable std::mutex m_lock;
    CaptureDiagnostics m_value;
};

} // namespace belvane
