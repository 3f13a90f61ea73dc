#include "BelvaneCore/concurrency/Spawn.h"

#include "BelvaneCore/concurrency/QueuedResume_p.h"

namespace belvane {

namespace {

class JoinAwaiter {
public:
    JoinAwaiter(std::mutex& mutex, bool& finished, std::vector<detail::QueuedResume*>& joiners)
        : m_mutex(mutex), m_finished(finished), m_joiners(joiners)
    {
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        std::scoped_lock lock(m_mutex);
        if (m_finished)
            return false;
        m_resume = std::make_unique<detail::QueuedResume>(handle);
        m_joiners.push_back(m_resume.get());
        return true;
    }

    // Touches nothing: the task may be gone by the time this resumes.
    void await_resume() const noexcept {}

private:
    std::mutex& m_mutex;
    bool& m_finished;
    std::vector<detail::QueuedResume*>& m_joiners;
    std::unique_ptr<detail::QueuedResume> m_resume;
};

} // namespace

bool SpawnedTask::isFinished() const
{
    std::scoped_lock lock(m_mutex);
    return m_finished;
}

QCoro::Task<> SpawnedTask::join()
{
    co_await JoinAwaiter(m_mutex, m_finished, m_joiners);
}

void SpawnedTask::markFinished()
{
    std::vector<detail::QueuedResume*> joiners;
    {
        std::scoped_lock lock(m_mutex);
        m_finished = true;
        joiners.swap(m_joiners);
    }
    for (detail::QueuedResume* joiner : joiners)
        joiner->wake();
}

QCoro::Task<> SpawnedTask::run(std::shared_ptr<SpawnedTask> task, SpawnBody body)
{
    co_await detail::NextEventLoopTurn{};
    try {
        auto running = body(task->stopToken());
        // A default-made task has no coroutine and cannot be awaited.
        if (!running.isReady())
            co_await running;
    } catch (...) {
        // Bodies handle their own errors; nothing here could report one.
    }
    task->markFinished();
}

std::shared_ptr<SpawnedTask> spawn(SpawnBody body)
{
    auto task = std::make_shared<SpawnedTask>(SpawnedTask::Key{});
    // The frame holds the task and the body until the body has ended.
    SpawnedTask::run(task, std::move(body));
    return task;
}

} // namespace belvane
