#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

namespace belvane {

namespace detail {
class QueuedResume;
}

using SpawnBody = std::function<QCoro::Task<>(std::stop_token)>;

// A running task started by spawn(). Its state outlives every handle until the
// body has ended. Used on the thread that spawned it; cancel() from anywhere.
class SpawnedTask {
    struct Key {
        explicit Key() = default;
    };

public:
    explicit SpawnedTask(Key) {}

    // Requests a stop; the body sees it where it checks its token.
    void cancel() { m_stop.request_stop(); }
    std::stop_token stopToken() const { return m_stop.get_token(); }
    bool isFinished() const;

    // Waits until the body has ended, resuming through the event loop; returns
    // at once when it already has. Cannot be cancelled; any number may wait.
    QCoro::Task<> join();

private:
    friend std::shared_ptr<SpawnedTask> spawn(SpawnBody body);
    static QCoro::Task<> run(std::shared_ptr<SpawnedTask> task, SpawnBody body);
    void markFinished();

    std::stop_source m_stop;
    mutable std::mutex m_mutex;
    bool m_finished = false;
    std::vector<detail::QueuedResume*> m_joiners; // owned by the joining frames
};

// Starts body on the next turn of this thread's event loop, so the caller has
// stored the handle before the body runs. The body runs even when cancelled
// before it started (it gets the stopped token). The callable is kept until the
// body ends, so a capturing lambda may be the body. An exception escaping the
// body is dropped: bodies handle their own errors.
std::shared_ptr<SpawnedTask> spawn(SpawnBody body);

} // namespace belvane
