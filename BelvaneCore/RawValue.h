#pragma once

#include <QStringView>

#include <optional>

namespace belvane {

// Enumerations with text raw values declare, next to the enum,
//   QString toRaw(E value);
//   template <> std::optional<E> fromRaw<E>(QStringView raw);
// fromRaw is an exact, case-sensitive match; any other text gives no value.
template <class E>
std::optional<E> fromRaw(QStringView raw) = delete;

} // namespace belvane
