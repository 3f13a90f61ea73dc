#pragma once

#include <QObject>

#include <coroutine>
#include <memory>

namespace belvane::detail {

// A suspended coroutine that is resumed by a queued call on the thread that
// made this object, never inline on the thread that wakes it. Make it on the
// waiting thread, hand it to whoever wakes, and post it exactly once.
class QueuedResume {
public:
    explicit QueuedResume(std::coroutine_handle<> handle);
    ~QueuedResume();
    QueuedResume(const QueuedResume&) = delete;
    QueuedResume& operator=(const QueuedResume&) = delete;

    // Safe from any thread. Takes the last reference away from the caller, so
    // the object (and its context) dies on the waiting thread after the resume.
    static void post(std::shared_ptr<QueuedResume> resume);

private:
    std::coroutine_handle<> m_handle;
    QObject m_context;
};

// co_await nextEventLoopTurn() resumes on the next turn of this thread's event loop.
struct NextEventLoopTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const;
    void await_resume() const noexcept {}
};

inline NextEventLoopTurn nextEventLoopTurn()
{
    return {};
}

} // namespace belvane::detail
