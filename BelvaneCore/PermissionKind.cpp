/*
 * Converts permission kinds to their text values and back; the reverse lookup compares the text
 * with toRaw() of each listed kind, so both directions share one spelling.
 */
#include "BelvaneCore/PermissionKind.h"

namespace belvane {

QString toRaw(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::microphone:
        return QStringLiteral("microphone");
    case PermissionKind::screenCapture:
        return QStringLiteral("screenCapture");
    }
    return {};
}

template <>
std::optional<PermissionKind> fromRaw<PermissionKind>(QStringView raw)
{
    // A kind left out of allPermissionKinds() would never be found here.
    for (PermissionKind kind : allPermissionKinds()) {
        if (raw == toRaw(kind))
            return kind;
    }
    return std::nullopt;
}

const std::array<PermissionKind, 2>& allPermissionKinds()
{
    static const std::array<PermissionKind, 2> all { PermissionKind::microphone,
                                                     PermissionKind::screenCapture };
    return all;
}

} // namespace belvane
