#pragma once

#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/domain/RawValue.h"

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <optional>

namespace belvane {

// The two kinds of access a recording needs: the microphone (a sound-server
// input), and the system's audio output (the monitor of an output the user
// picks in the application's own chooser).
enum class PermissionKind {
    microphone,
    systemAudio,
};

QString toRaw(PermissionKind kind);
template <>
std::optional<PermissionKind> fromRaw<PermissionKind>(QStringView raw);
// Microphone first: the editor refreshes the states in this order.
template <>
std::span<const PermissionKind> allCases<PermissionKind>();

inline size_t qHash(PermissionKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}

} // namespace belvane

// Written as the raw value; any other string is data-corrupted.
template <>
struct belvane::json::Codec<belvane::PermissionKind> : belvane::json::RawEnumCodec<belvane::PermissionKind> {
};
