/*
 * Maps the permission kinds to their stored text and back. The reverse lookup walks the case list
 * and compares with toRaw, so a kind missing from that list could be written but not read back.
 */
#include "BelvaneCore/domain/PermissionKind.h"

#include <array>

namespace belvane {

QString toRaw(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::microphone:
        return QStringLiteral("microphone");
    case PermissionKind::systemAudio:
        // Stored spelling of the system-audio access; settings and snapshots hold it.
        return QStringLiteral("screenCapture");
    }
    return {};
}

template <>
std::optional<PermissionKind> fromRaw<PermissionKind>(QStringView raw)
{
    for (PermissionKind kind : allCases<PermissionKind>()) {
        if (raw == toRaw(kind))
            return kind;
    }
    return std::nullopt;
}

template <>
std::span<const PermissionKind> allCases<PermissionKind>()
{
    // Static, because the returned span only points at the array.
    static constexpr std::array<PermissionKind, 2> all { PermissionKind::microphone,
                                                     PermissionKind::systemAudio };
    return all;
}

} // namespace belvane
