#include "BelvaneCore/concurrency/Sleep.h"

#include "BelvaneCore/concurrency/QueuedResume_p.h"

#include <QTimer>

#include <memory>
#include <utility>
#include <mutex>
#include <optional>

namespace belvane {

namespace {

// Whichever comes first, the timer or the stop, wakes the sleeper once.
class WakeOnce {
public:
    explicit WakeOnce(detail::QueuedResume* resume) : m_resume(resume) {}

    void wake()
    {
        detail::QueuedResume* resume = nullptr;
        {
            std::scoped_lock lock(m_mutex);
            resume = std::exchange(m_resume, nullptr);
        }
        if (resume)
            resume->wake();
    }

private:
    std::mutex m_mutex;
    detail::QueuedResume* m_resume;
};

// Lives on the heap so the awaiter stays movable for QCoro's await_transform.
class SleepState {
public:
    SleepState(std::chrono::milliseconds duration, std::coroutine_handle<> handle, const std::stop_token& stop)
        : m_resume(handle)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { m_wake.wake(); });
        m_timer.start(duration);
        // Runs at once on a stop that came meanwhile; it only posts the wake-up.
        m_onStop.emplace(stop, Wake{&m_wake});
    }

private:
    struct Wake {
        WakeOnce* wake;
        void operator()() const noexcept { wake->wake(); }
    };

    detail::QueuedResume m_resume;
    WakeOnce m_wake{&m_resume};
    QTimer m_timer;
    // Last, so it is unregistered first (waiting for a callback running elsewhere).
    std::optional<std::stop_callback<Wake>> m_onStop;
};

class SleepAwaiter {
public:
    SleepAwaiter(std::chrono::milliseconds duration, std::stop_token stop)
        : m_duration(duration), m_stop(std::move(stop))
    {
    }

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state = std::make_unique<SleepState>(m_duration, handle, m_stop);
    }
    void await_resume() const noexcept {}

private:
    std::chrono::milliseconds m_duration;
    std::stop_token m_stop;
    std::unique_ptr<SleepState> m_state;
};

} // namespace

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token stop)
{
    if (stop.stop_requested())
        co_return;
    co_await SleepAwaiter(duration, std::move(stop));
}

} // namespace belvane
