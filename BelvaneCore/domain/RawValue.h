#pragma once

#include <QStringView>

#include <optional>
#include <span>

namespace belvane {

// Enumerations with text raw values declare, next to the enum,
//   QString toRaw(E value);
//   template <> std::optional<E> fromRaw<E>(QStringView raw);
// and, where the enumeration has a list of all its cases,
//   template <> std::span<const E> allCases<E>();
// fromRaw is an exact, case-sensitive match; any other text gives no value.
template <class E>
std::optional<E> fromRaw(QStringView raw) = delete;

template <class E>
std::span<const E> allCases() = delete;

} // namespace belvane
