#pragma once

#include "BelvaneCore/concurrency/QueuedResume_p.h"
#include "BelvaneCore/concurrency/Result.h"
#include "BelvaneCore/concurrency/WorkerThread.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace belvane {

namespace detail {

// One call handed to the worker: its outcome and the awaiting coroutine.
template <class R>
class ExecutorCall {
public:
    void arm(QueuedResume* resume)
    {
        std::scoped_lock lock(m_mutex);
        m_resume = resume;
    }

    void complete(Result<R> result)
    {
        QueuedResume* resume = nullptr;
        {
            std::scoped_lock lock(m_mutex);
            m_result.emplace(std::move(result));
            resume = std::exchange(m_resume, nullptr);
        }
        resume->wake();
    }

    R take()
    {
        std::scoped_lock lock(m_mutex);
        return m_result->take();
    }

private:
    std::mutex m_mutex;
    std::optional<Result<R>> m_result;
    QueuedResume* m_resume = nullptr; // owned by the awaiting frame
};

template <class R>
class SubmitAwaiter {
public:
    SubmitAwaiter(ExecutorCall<R>& call, std::function<void()> submit) : m_call(call), m_submit(std::move(submit)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_resume = std::make_unique<QueuedResume>(handle);
        m_call.arm(m_resume.get());
        m_submit();
    }
    void await_resume() const noexcept {}

private:
    ExecutorCall<R>& m_call;
    std::function<void()> m_submit;
    std::unique_ptr<QueuedResume> m_resume;
};

} // namespace detail

// One worker thread that runs submitted work in order, so a service's
// blocking work stays off the thread that awaits it.
// Awaiting run() resumes on the awaiting thread through its event loop, with
// the work's value or its error rethrown with its real type.
class SerialExecutor {
public:
    SerialExecutor();
    // Waits for the queued work; awaiting coroutines resume later on their threads.
    ~SerialExecutor();
    SerialExecutor(const SerialExecutor&) = delete;
    SerialExecutor& operator=(const SerialExecutor&) = delete;

    template <class F>
    auto run(F f) -> QCoro::Task<std::invoke_result_t<F&>>
    {
        using R = std::invoke_result_t<F&>;
        auto call = std::make_shared<detail::ExecutorCall<R>>();
        auto work = std::make_shared<F>(std::move(f));
        std::function<void()> job = [call, work] { call->complete(Result<R>::capture(*work)); };
        std::function<void()> submitJob = [this, &job] { submit(std::move(job)); };
        co_await detail::SubmitAwaiter<R>(*call, std::move(submitJob));
        // From here on nothing touches the executor: it may be gone.
        co_return call->take();
    }

private:
    void submit(std::function<void()> job);

    WorkerThread m_worker;
};

} // namespace belvane
