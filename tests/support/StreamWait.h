#pragma once

#include "BelvaneCore/concurrency/AsyncStream.h"
#include "tests/support/RunTask.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>
#include <source_location>
#include <stop_token>

namespace belvane::test {

// The stream's next value, or nothing when the stream ended or none came
// within the limit. The timer lives only as long as the wait, so a wait that
// ends early leaves nothing behind that could fire later.
template <class T>
std::optional<T> nextWithin(AsyncStream<T>& stream, std::chrono::milliseconds limit,
                            std::source_location where = std::source_location::current())
{
    std::stop_source timeout;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&timeout] { timeout.request_stop(); });
    timer.start(limit);
    return runTask(stream.next(timeout.get_token()), limit + kTaskLimit, where);
}

} // namespace belvane::test
