#include "BelvaneCore/concurrency/QueuedResume_p.h"

#include <thread>

namespace belvane::detail {

QueuedResume::QueuedResume(std::coroutine_handle<> handle) : m_handle(handle)
{
    connect(this, &QueuedResume::woken, this, &QueuedResume::resume, Qt::QueuedConnection);
}

QueuedResume::~QueuedResume() = default;

void QueuedResume::wake()
{
    emit woken();
    std::scoped_lock lock(m_mutex);
    m_wakeDone = true;
}

void QueuedResume::resume()
{
    // The waker posted before it got here, so this wait is at most a few
    // instructions long, and none at all when it woke from this thread.
    for (;;) {
        {
            std::scoped_lock lock(m_mutex);
            if (m_wakeDone)
                break;
        }
        std::this_thread::yield();
    }
    m_handle.resume();
}

NextEventLoopTurn::NextEventLoopTurn() = default;
NextEventLoopTurn::~NextEventLoopTurn() = default;
NextEventLoopTurn::NextEventLoopTurn(NextEventLoopTurn&&) noexcept = default;
NextEventLoopTurn& NextEventLoopTurn::operator=(NextEventLoopTurn&&) noexcept = default;

void NextEventLoopTurn::await_suspend(std::coroutine_handle<> handle)
{
    m_resume = std::make_unique<QueuedResume>(handle);
    m_resume->wake();
}

} // namespace belvane::detail
