#include "BelvaneCore/SerialExecutor.h"

namespace belvane {

SerialExecutor::SerialExecutor()
{
    m_pool.setMaxThreadCount(1);
    // Keep the one thread for the executor's lifetime.
    m_pool.setExpiryTimeout(-1);
}

SerialExecutor::~SerialExecutor()
{
    m_pool.waitForDone();
}

void SerialExecutor::submit(std::function<void()> job)
{
    m_pool.start(std::move(job));
}

} // namespace belvane
