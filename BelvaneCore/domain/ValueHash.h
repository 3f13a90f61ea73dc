#pragma once

#include <QHashFunctions>

#include <optional>

namespace belvane {

// 0 and -0 compare equal, so they must hash alike.
inline size_t hashNumber(double value, size_t seed) noexcept
{
    return ::qHash(value == 0 ? 0.0 : value, seed);
}

template <class T>
size_t hashOptional(const std::optional<T>& value, size_t seed) noexcept
{
    return value ? qHashMulti(seed, true, *value) : ::qHash(false, seed);
}

} // namespace belvane
