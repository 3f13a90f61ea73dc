#pragma once

#include <deque>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace belvane::test {

// The answers a fake gives, one per call, in order: values or errors pushed by
// the test, then the fallback once the queue is empty. Without a fallback an
// unscripted call fails loudly.
template <typename T>
class Script {
public:
    explicit Script(std::string name)
        : m_name(std::move(name))
    {
    }

    void push(T value) { m_queue.emplace_back(std::move(value)); }
    template <typename E>
    void pushError(E error)
    {
        m_queue.emplace_back(std::make_exception_ptr(std::move(error)));
    }
    void pushException(std::exception_ptr error) { m_queue.emplace_back(std::move(error)); }
    void setFallback(std::function<T()> fallback) { m_fallback = std::move(fallback); }
    bool isEmpty() const { return m_queue.empty(); }

    // The next answer; rethrows a scripted error.
    T next()
    {
        if (m_queue.empty()) {
            if (!m_fallback)
                throw std::logic_error("nothing scripted for " + m_name);
            return m_fallback();
        }
        auto answer = std::move(m_queue.front());
        m_queue.pop_front();
        if (auto* error = std::get_if<std::exception_ptr>(&answer))
            std::rethrow_exception(*error);
        return std::move(std::get<T>(answer));
    }

private:
    std::string m_name;
    std::deque<std::variant<T, std::exception_ptr>> m_queue;
    std::function<T()> m_fallback;
};

// The same for operations without a value: each call succeeds unless an error is queued.
template <>
class Script<void> {
public:
    explicit Script(std::string) { }

    template <typename E>
    void pushError(E error)
    {
        m_queue.emplace_back(std::make_exception_ptr(std::move(error)));
    }
    void pushException(std::exception_ptr error) { m_queue.emplace_back(std::move(error)); }
    bool isEmpty() const { return m_queue.empty(); }

    void next()
    {
        if (m_queue.empty())
            return;
        std::exception_ptr error = std::move(m_queue.front());
        m_queue.pop_front();
        if (error)
            std::rethrow_exception(error);
    }

private:
    std::deque<std::exception_ptr> m_queue;
};

} // namespace belvane::test
