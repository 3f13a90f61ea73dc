/*
 * Converts permission states to and from raw text; fromRaw tries each listed state and compares
 * its toRaw text with the input.
 */
#include "BelvaneCore/domain/PermissionState.h"

#include <array>

namespace belvane {

QString toRaw(PermissionState state)
{
    switch (state) {
    case PermissionState::notDetermined:
        return QStringLiteral("notDetermined");
    case PermissionState::granted:
        return QStringLiteral("granted");
    case PermissionState::denied:
        return QStringLiteral("denied");
    case PermissionState::restricted:
        return QStringLiteral("restricted");
    case PermissionState::pickerMediated:
        return QStringLiteral("pickerMediated");
    }
    return {};
}

template <>
std::optional<PermissionState> fromRaw<PermissionState>(QStringView raw)
{
    // This enumeration offers no allCases, so the list lives here. A new state belongs in both the
    // switch above and this array, or its text could be written but not read back.
    static const std::array<PermissionState, 5> states {
        PermissionState::notDetermined, PermissionState::granted, PermissionState::denied,
        PermissionState::restricted,    PermissionState::pickerMediated,
    };
    for (PermissionState state : states) {
        if (raw == toRaw(state))
            return state;
    }
    return std::nullopt;
}

} // namespace belvane
