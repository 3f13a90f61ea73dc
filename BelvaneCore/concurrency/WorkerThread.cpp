/*
 * Runs queued jobs one at a time on a single thread that sleeps on an atomic counter while idle.
 * post() adds a job under the mutex and then calls wake(), which bumps the counter. run() calls
 * the service, drains the queue through runNextJob() and sleeps only if the counter has not moved
 * since the pass began.
 */
#include "BelvaneCore/concurrency/WorkerThread.h"

#include <pthread.h>

#include <utility>

namespace belvane {

WorkerThread::WorkerThread(const char* name, std::function<void()> service)
    : m_service(std::move(service))
    , m_thread([this, name] { run(name); })
{
}

WorkerThread::~WorkerThread()
{
    stop();
}

void WorkerThread::stop()
{
    // A second call, such as the destructor's after an explicit stop(), finds the thread already
    // joined.
    if (!m_thread.joinable())
        return;
    m_quit.store(true, std::memory_order_release);
    wake();
    m_thread.join();
}

void WorkerThread::post(std::function<void()> job)
{
    {
        std::scoped_lock lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    wake();
}

void WorkerThread::wake() noexcept
{
    m_wake.fetch_add(1, std::memory_order_release);
    m_wake.notify_one();
}

bool WorkerThread::runNextJob()
{
    std::function<void()> job;
    {
        std::scoped_lock lock(m_mutex);
        if (m_jobs.empty())
            return false;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    // What was signalled before the job was posted is handled first.
    if (m_service)
        m_service();
    // Called with the mutex released, so a job may itself call post().
    job();
    return true;
}

void WorkerThread::run(const char* name)
{
    if (name)
        pthread_setname_np(pthread_self(), name);
    for (;;) {
        // Must be read before looking for work: if it is 7 here and wake() makes it 8 during the
        // drain, wait(7) returns at once instead of sleeping through the signal.
        const std::uint32_t seen = m_wake.load(std::memory_order_acquire);
        if (m_service)
            m_service();
        while (runNextJob()) {
        }
        if (m_quit.load(std::memory_order_acquire))
            return;
        m_wake.wait(seen, std::memory_order_acquire);
    }
}

} // namespace belvane
