#pragma once

#include <cstddef>

namespace belvane {

// What a producer's yield did with its value.
enum class YieldResult {
    enqueued,   // buffered or handed to the waiting consumer
    dropped,    // refused: the buffer keeps the oldest values and is full, or holds none
    terminated, // the stream has ended; nothing more is delivered
};

// How many values a stream keeps while its consumer is not waiting.
struct StreamBuffering {
    enum class Policy { unbounded, newest, oldest };

    static StreamBuffering unbounded() { return {Policy::unbounded, 0}; }
    // Keeps the n newest values; a new value pushes out the oldest buffered one.
    static StreamBuffering newest(std::size_t n) { return {Policy::newest, n}; }
    // Keeps the first n values; newer ones are refused until the consumer takes some.
    static StreamBuffering oldest(std::size_t n) { return {Policy::oldest, n}; }

    Policy policy = Policy::unbounded;
    std::size_t limit = 0;

    bool operator==(const StreamBuffering&) const = default;
};

} // namespace belvane
