#include "BelvaneCore/concurrency/SerialExecutor.h"

namespace belvane {

SerialExecutor::SerialExecutor() : m_worker([this] { work(); }) {}

SerialExecutor::~SerialExecutor()
{
    // A release without a job tells the worker to stop once the queue is empty.
    m_pending.release();
    m_worker.join();
}

void SerialExecutor::submit(std::function<void()> job)
{
    {
        std::scoped_lock lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_pending.release();
}

void SerialExecutor::work()
{
    for (;;) {
        m_pending.acquire();
        std::function<void()> job;
        {
            std::scoped_lock lock(m_mutex);
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
}

} // namespace belvane
