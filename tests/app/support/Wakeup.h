#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <memory>

namespace belvane::test {

// One suspension point of a test double, woken at most once and always
// through the event loop, never inline from the code that wakes it.
class Wakeup {
public:
    bool isWoken() const { return m_woken; }

    void wake()
    {
        if (m_woken)
            return;
        m_woken = true;
        if (!m_handle)
            return;
        const std::coroutine_handle<> handle = m_handle;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }

    auto operator co_await()
    {
        struct Awaiter {
            Wakeup& wakeup;
            bool await_ready() const noexcept { return wakeup.m_woken; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { wakeup.m_handle = handle; }
            void await_resume() const noexcept { }
        };
        return Awaiter{*this};
    }

private:
    bool m_woken = false;
    std::coroutine_handle<> m_handle;
};

// Runs the posted wake-ups and spawned task starts until nothing is left to do
// right now (virtual time does not move).
void settle();

} // namespace belvane::test
