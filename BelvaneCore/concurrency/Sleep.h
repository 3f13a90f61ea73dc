#pragma once

#include <QCoro/QCoroTask>

#include <chrono>
#include <stop_token>

namespace belvane {

// Waits for duration on a precise single-shot timer and resumes on the calling
// thread's event loop. Ends early when stop fires (at once if it already has).
// Never throws: the caller checks stop itself where it matters.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token stop = {});

} // namespace belvane
