#pragma once

#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/RawValue.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace belvane {

// How far an access stands. A plain Linux desktop has no permission store, so
// the permission service reports granted or pickerMediated; the other states
// stay for the contract and for tests.
enum class PermissionState {
    notDetermined,
    granted,
    denied,
    restricted,
    pickerMediated,
};

QString toRaw(PermissionState state);
template <>
std::optional<PermissionState> fromRaw<PermissionState>(QStringView raw);

inline size_t qHash(PermissionState state, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(state), seed);
}

} // namespace belvane

// Written as the raw value; any other string is data-corrupted.
template <>
struct belvane::json::Codec<belvane::PermissionState> : belvane::json::RawEnumCodec<belvane::PermissionState> {
};
