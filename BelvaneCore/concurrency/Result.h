#pragma once

#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace belvane {

// A value or the error that stopped it from being made. Work on another
// thread hands its outcome back in a Result, and the awaiting side rethrows
// the error with its real type (a thread pool would wrap it otherwise).
template <class T>
class Result {
public:
    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(std::exception_ptr error) { return Result(std::in_place_index<1>, std::move(error)); }

    // Runs f and keeps what it returned or threw.
    template <class F>
    static Result capture(F&& f) noexcept
    {
        try {
            return success(std::forward<F>(f)());
        } catch (...) {
            return failure(std::current_exception());
        }
    }

    bool hasValue() const { return m_value.index() == 0; }
    std::exception_ptr error() const { return hasValue() ? nullptr : std::get<1>(m_value); }

    // The value, or the error rethrown. Takes the value out of the result.
    T take()
    {
        if (!hasValue())
            std::rethrow_exception(std::get<1>(m_value));
        return std::move(std::get<0>(m_value));
    }

private:
    template <std::size_t I, class V>
    Result(std::in_place_index_t<I> index, V&& v) : m_value(index, std::forward<V>(v)) {}

    std::variant<T, std::exception_ptr> m_value;
};

template <>
class Result<void> {
public:
    static Result success() { return Result(nullptr); }
    static Result failure(std::exception_ptr error) { return Result(std::move(error)); }

    template <class F>
    static Result capture(F&& f) noexcept
    {
        try {
            std::forward<F>(f)();
            return success();
        } catch (...) {
            return failure(std::current_exception());
        }
    }

    bool hasValue() const { return !m_error; }
    std::exception_ptr error() const { return m_error; }

    void take()
    {
        if (m_error)
            std::rethrow_exception(m_error);
    }

private:
    explicit Result(std::exception_ptr error) : m_error(std::move(error)) {}

    std::exception_ptr m_error;
};

} // namespace belvane
