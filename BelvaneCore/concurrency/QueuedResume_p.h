#pragma once

#include <QObject>

#include <coroutine>
#include <memory>
#include <mutex>

namespace belvane::detail {

// Resumes a suspended coroutine on the thread that made this object, through
// that thread's event loop, never inline on the thread that wakes it.
//
// The waiting side owns it (in the coroutine frame) and makes it on the waiting
// thread; a waker gets a plain pointer, handed out once under the waker's lock,
// and calls wake() once. The frame can only go away after that wake has been
// delivered, so the pointer is valid whenever wake() is called. The resume
// waits until the waker has left wake(), so the object is never destroyed while
// another thread is still emitting on it (that also shows the hand-over to
// ThreadSanitizer, which cannot see Qt's own locks).
class QueuedResume : public QObject {
    Q_OBJECT

public:
    explicit QueuedResume(std::coroutine_handle<> handle);
    ~QueuedResume() override;

    // Safe from any thread. The queued call is built inside Qt from a signal,
    // so nothing made on the waking thread is read on the waiting thread.
    void wake();

Q_SIGNALS:
    void woken();

private:
    void resume();

    std::coroutine_handle<> m_handle;
    std::mutex m_mutex;
    bool m_wakeDone = false;
};

// co_await NextEventLoopTurn{} resumes on the next turn of this thread's event loop.
class NextEventLoopTurn {
public:
    NextEventLoopTurn();
    ~NextEventLoopTurn();
    NextEventLoopTurn(NextEventLoopTurn&&) noexcept;
    NextEventLoopTurn& operator=(NextEventLoopTurn&&) noexcept;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

private:
    std::unique_ptr<QueuedResume> m_resume;
};

} // namespace belvane::detail
