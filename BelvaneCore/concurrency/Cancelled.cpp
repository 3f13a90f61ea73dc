/*
 * Implements the cancellation error and its helpers, which throw it on a requested stop and
 * recognise it in a stored exception.
 */
#include "BelvaneCore/concurrency/Cancelled.h"

namespace belvane {

const char* Cancelled::what() const noexcept
{
    return "cancelled";
}

bool isCancellation(std::exception_ptr error)
{
    // std::rethrow_exception requires a non-null pointer.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

void throwIfCancelled(std::stop_token stop)
{
    if (stop.stop_requested())
        throw Cancelled{};
}

} // namespace belvane
