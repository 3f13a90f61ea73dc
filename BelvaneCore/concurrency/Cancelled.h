#pragma once

#include <exception>
#include <stop_token>

namespace belvane {

// The error a cancelled task ends with. It is never shown to the user.
struct Cancelled : std::exception {
    const char* what() const noexcept override;
};

// True when error holds a Cancelled; false for any other error and for none.
bool isCancellation(std::exception_ptr error);

// Throws Cancelled when a stop was requested on stop.
void throwIfCancelled(std::stop_token stop);

} // namespace belvane
