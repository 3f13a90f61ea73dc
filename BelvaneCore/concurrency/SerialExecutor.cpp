#include "BelvaneCore/concurrency/SerialExecutor.h"

namespace belvane {

SerialExecutor::SerialExecutor() = default;

// The worker runs the queued work before it stops.
SerialExecutor::~SerialExecutor() = default;

void SerialExecutor::submit(std::function<void()> job)
{
    m_worker.post(std::move(job));
}

} // namespace belvane
