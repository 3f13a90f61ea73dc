/*
 * Signals cancellation by exception: one helper throws it on a requested stop, the other
 * recognises it in a stored error.
 */
#pragma once

#include <exception>
#include <stop_token>

namespace belvane {

// Provisional until the concurrency layer lands.
struct Cancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

inline bool isCancellation(std::exception_ptr error)
{
    try {
        // A null error is never rethrown; it yields false.
        if (error)
            std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
    }
    return false;
}

inline void throwIfCancelled(std::stop_token stop)
{
    if (stop.stop_requested())
        throw Cancelled();
}

} // namespace belvane
