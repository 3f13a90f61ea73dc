#pragma once

#include "BelvaneCore/concurrency/AsyncStream_p.h"
#include "BelvaneCore/concurrency/StreamBuffering.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace belvane {

// A channel of values from producers on any thread to one consumer that awaits
// them on its own thread, each wake-up a queued call on that thread.
template <class T>
class AsyncStream {
public:
    // The producer's side. Copyable and callable from any thread. When the last
    // copy is destroyed the stream finishes, as if finish() had been called.
    class Continuation {
    public:
        Continuation() = default;

        YieldResult yield(T value) const
        {
            return m_producer ? m_producer->state->yield(std::move(value)) : YieldResult::terminated;
        }

        // Ends the stream; the consumer still gets the buffered values first.
        void finish() const { finish(nullptr); }
        // Ends the stream with error, which next() throws after the buffered values.
        void finish(std::exception_ptr error) const
        {
            if (m_producer)
                m_producer->state->finish(std::move(error));
        }

        // Called exactly once, on the thread that ends the stream: by finish, by the
        // destruction of the consumer's AsyncStream, or by the consumer's stop during
        // next(). Runs at once when the stream has already ended. Keep it short and
        // thread-safe (set a flag, request a stop, remove a subscriber).
        void onTermination(std::function<void()> callback) const
        {
            if (m_producer)
                m_producer->state->setOnTermination(std::move(callback));
            else if (callback)
                callback();
        }

        bool isTerminated() const { return !m_producer || m_producer->state->isTerminated(); }

    private:
        friend class AsyncStream;
        explicit Continuation(std::shared_ptr<detail::StreamProducer<T>> producer)
            : m_producer(std::move(producer))
        {
        }

        std::shared_ptr<detail::StreamProducer<T>> m_producer;
    };

    static std::pair<AsyncStream, Continuation> make(StreamBuffering buffering = StreamBuffering::unbounded())
    {
        auto state = std::make_shared<detail::StreamState<T>>(buffering);
        auto producer = std::make_shared<detail::StreamProducer<T>>(state);
        return {AsyncStream(std::move(state)), Continuation(std::move(producer))};
    }

    AsyncStream() = default;
    AsyncStream(AsyncStream&& other) noexcept : m_state(std::exchange(other.m_state, nullptr)) {}
    AsyncStream& operator=(AsyncStream&& other) noexcept
    {
        if (this != &other) {
            terminate();
            m_state = std::exchange(other.m_state, nullptr);
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    // Ends the stream for the producer. A next() still waiting ends with
    // std::nullopt on its own thread; it never touches this object again.
    ~AsyncStream() { terminate(); }

    // The next value; std::nullopt at the end of the stream or when stop fires
    // (which ends the stream). Rethrows the error of a stream finished with one,
    // after the buffered values. Resumes on the calling thread through its event
    // loop. One consumer: call it again only after the previous call returned.
    QCoro::Task<std::optional<T>> next(std::stop_token stop = {})
    {
        return detail::nextValue(m_state, std::move(stop));
    }

private:
    explicit AsyncStream(std::shared_ptr<detail::StreamState<T>> state) : m_state(std::move(state)) {}

    void terminate()
    {
        if (m_state)
            m_state->cancel();
    }

    std::shared_ptr<detail::StreamState<T>> m_state;
};

} // namespace belvane
