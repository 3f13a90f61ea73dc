#pragma once

#include "BelvaneCore/concurrency/QueuedResume_p.h"
#include "BelvaneCore/concurrency/StreamBuffering.h"

#include <QCoro/QCoroTask>

#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace belvane {

namespace detail {

// The state both sides of a stream share. Every field is guarded by m_mutex;
// user callbacks and wake-ups run after it is released.
template <class T>
class StreamState {
public:
    // What one next() hands back: a value, the end (both empty) or an error.
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };

    explicit StreamState(StreamBuffering buffering) : m_buffering(buffering) {}

    YieldResult yield(T value)
    {
        QueuedResume* waiter = nullptr;
        YieldResult result = YieldResult::enqueued;
        {
            std::scoped_lock lock(m_mutex);
            if (terminatedLocked())
                return YieldResult::terminated;
            if (m_waiter) {
                // A waiting consumer takes the value directly, whatever the buffer's limit.
                m_handoff.emplace(std::move(value));
                waiter = std::exchange(m_waiter, nullptr);
            } else {
                result = bufferLocked(std::move(value));
            }
        }
        if (waiter)
            waiter->wake();
        return result;
    }

    void finish(std::exception_ptr error)
    {
        end([&] {
            if (terminatedLocked())
                return false;
            m_finished = true;
            m_error = std::move(error);
            return true;
        });
    }

    // The consumer is gone or was stopped during next(): buffered values are dropped.
    void cancel()
    {
        end([&] {
            cancelLocked();
            return true;
        });
    }

    void setOnTermination(std::function<void()> callback)
    {
        std::function<void()> replaced;
        {
            std::scoped_lock lock(m_mutex);
            if (!m_terminationDone) {
                replaced = std::exchange(m_onTermination, std::move(callback));
                return;
            }
        }
        if (callback)
            callback();
    }

    bool isTerminated() const
    {
        std::scoped_lock lock(m_mutex);
        return terminatedLocked();
    }

    // The outcome if one is ready now; a requested stop ends the stream.
    std::optional<Outcome> poll(const std::stop_token& stop)
    {
        if (stop.stop_requested()) {
            cancel();
            return Outcome{};
        }
        std::scoped_lock lock(m_mutex);
        return takeLocked();
    }

    // Registers the waiting consumer unless an outcome arrived meanwhile.
    std::optional<Outcome> waitOrTake(QueuedResume* waiter)
    {
        std::scoped_lock lock(m_mutex);
        if (auto ready = takeLocked())
            return ready;
        if (m_waiter)
            throw std::logic_error("AsyncStream: next() called while another next() waits");
        m_waiter = waiter;
        return std::nullopt;
    }

    // After a wake-up there is always an outcome (a value, the end or an error).
    Outcome takeAfterWake()
    {
        std::scoped_lock lock(m_mutex);
        return takeLocked().value_or(Outcome{});
    }

private:
    template <class Change>
    void end(Change change)
    {
        QueuedResume* waiter = nullptr;
        std::function<void()> termination;
        {
            std::scoped_lock lock(m_mutex);
            if (!change())
                return;
            waiter = std::exchange(m_waiter, nullptr);
            if (!m_terminationDone) {
                m_terminationDone = true;
                termination = std::exchange(m_onTermination, {});
            }
        }
        if (waiter)
            waiter->wake();
        if (termination)
            termination();
    }

    bool terminatedLocked() const { return m_finished || m_cancelled; }

    void cancelLocked()
    {
        m_cancelled = true;
        m_buffer.clear();
        m_handoff.reset();
        m_error = nullptr;
    }

    YieldResult bufferLocked(T&& value)
    {
        const std::size_t limit = m_buffering.limit;
        switch (m_buffering.policy) {
        case StreamBuffering::Policy::unbounded:
            break;
        case StreamBuffering::Policy::newest:
            if (limit == 0)
                return YieldResult::dropped;
            while (m_buffer.size() >= limit)
                m_buffer.pop_front();
            break;
        case StreamBuffering::Policy::oldest:
            if (m_buffer.size() >= limit)
                return YieldResult::dropped;
            break;
        }
        m_buffer.push_back(std::move(value));
        return YieldResult::enqueued;
    }

    std::optional<Outcome> takeLocked()
    {
        if (m_handoff)
            return Outcome{std::exchange(m_handoff, std::nullopt), nullptr};
        if (m_cancelled)
            return Outcome{};
        if (!m_buffer.empty()) {
            // Built in place: moving a whole Outcome of a nested optional makes
            // g++ 12 -O2 warn about the inner payload it only reads when engaged.
            std::optional<Outcome> next(std::in_place);
            next->value.emplace(std::move(m_buffer.front()));
            m_buffer.pop_front();
            return next;
        }
        if (m_finished)
            return Outcome{std::nullopt, std::exchange(m_error, nullptr)};
        return std::nullopt;
    }

    mutable std::mutex m_mutex;
    const StreamBuffering m_buffering;
    std::deque<T> m_buffer;
    std::optional<T> m_handoff;
    QueuedResume* m_waiter = nullptr; // owned by the waiting next() frame
    std::function<void()> m_onTermination;
    std::exception_ptr m_error;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_terminationDone = false;
};

// Finishes the stream when the last copy of the producer's handle goes away,
// so a consumer never waits for a producer that no longer exists.
template <class T>
struct StreamProducer {
    explicit StreamProducer(std::shared_ptr<StreamState<T>> s) : state(std::move(s)) {}
    ~StreamProducer() { state->finish(nullptr); }
    StreamProducer(const StreamProducer&) = delete;
    StreamProducer& operator=(const StreamProducer&) = delete;

    std::shared_ptr<StreamState<T>> state;
};

template <class T>
class NextAwaiter {
public:
    using Outcome = typename StreamState<T>::Outcome;

    NextAwaiter(StreamState<T>& state, std::stop_token stop) : m_state(state), m_stop(std::move(stop)) {}

    bool await_ready()
    {
        m_outcome = m_state.poll(m_stop);
        return m_outcome.has_value();
    }

    bool await_suspend(std::coroutine_handle<> handle)
    {
        m_resume = std::make_unique<QueuedResume>(handle);
        m_outcome = m_state.waitOrTake(m_resume.get());
        if (m_outcome)
            return false;
        // May run at once on a stop that came meanwhile; it only posts the wake-up.
        m_onStop = std::make_unique<std::stop_callback<StopWake>>(m_stop, StopWake{&m_state});
        return true;
    }

    Outcome await_resume()
    {
        if (m_outcome)
            return std::move(*m_outcome);
        return m_state.takeAfterWake();
    }

private:
    struct StopWake {
        StreamState<T>* state;
        void operator()() const noexcept { state->cancel(); }
    };

    StreamState<T>& m_state;
    std::stop_token m_stop;
    std::optional<Outcome> m_outcome;
    std::unique_ptr<QueuedResume> m_resume;
    // On the heap so the awaiter stays movable for QCoro's await_transform.
    std::unique_ptr<std::stop_callback<StopWake>> m_onStop;
};

// The frame owns the state, so it never touches the consumer's handle, which
// may be destroyed while this waits.
template <class T>
QCoro::Task<std::optional<T>> nextValue(std::shared_ptr<StreamState<T>> state, std::stop_token stop)
{
    if (!state)
        co_return std::nullopt;
    auto outcome = co_await NextAwaiter<T>(*state, std::move(stop));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.value);
}

} // namespace detail
} // namespace belvane
