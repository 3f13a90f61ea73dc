/*
 * Pins the raw strings of the permission enums, since conversion in both directions must be exact.
 * Kinds are checked by walking allPermissionKinds and converting each to raw and back, states by a
 * table that also holds spellings that must be refused. A string that matches no case gives
 * nullopt, not a default.
 */
#include "BelvaneCore/PermissionKind.h"
#include "BelvaneCore/PermissionState.h"

#include <QHash>

#include <gtest/gtest.h>

namespace belvane {
namespace {

TEST(PermissionKindTest, AllCasesAreMicrophoneThenScreenCapture)
{
    // ASSERT, because the next lines index both elements.
    ASSERT_EQ(allPermissionKinds().size(), 2U);
    EXPECT_EQ(allPermissionKinds()[0], PermissionKind::microphone);
    EXPECT_EQ(allPermissionKinds()[1], PermissionKind::screenCapture);
    for (PermissionKind kind : allPermissionKinds())
        EXPECT_EQ(permissionKindFromRaw(toRaw(kind)), kind);
    EXPECT_EQ(toRaw(PermissionKind::screenCapture), QStringLiteral("screenCapture"));
    // Matching is case-sensitive: a capital M or a lower-case c is enough to be refused.
    EXPECT_EQ(permissionKindFromRaw(u"Microphone"), std::nullopt);
    EXPECT_EQ(permissionKindFromRaw(u"screencapture"), std::nullopt);
}

// Needs qHash and equality for PermissionKind; two different kinds must keep separate entries.
TEST(PermissionKindTest, ServesAsMapKey)
{
    QHash<PermissionKind, PermissionState> states;
    states.insert(PermissionKind::microphone, PermissionState::granted);
    states.insert(PermissionKind::screenCapture, PermissionState::pickerMediated);
    EXPECT_EQ(states.value(PermissionKind::microphone), PermissionState::granted);
    EXPECT_EQ(states.value(PermissionKind::screenCapture), PermissionState::pickerMediated);
}

struct RawStateCase {
    const char* name;
    const char16_t* raw;
    // nullopt marks a raw string that must be refused.
    std::optional<PermissionState> state;
};

TEST(PermissionStateTest, ConstructionFromRawIsExact)
{
    const RawStateCase cases[] = {
        { "notDetermined", u"notDetermined", PermissionState::notDetermined },
        { "granted", u"granted", PermissionState::granted },
        { "denied", u"denied", PermissionState::denied },
        { "restricted", u"restricted", PermissionState::restricted },
        { "pickerMediated", u"pickerMediated", PermissionState::pickerMediated },
        { "capitalised granted", u"Granted", std::nullopt },
        { "lower-case picker", u"pickermediated", std::nullopt },
        { "empty", u"", std::nullopt },
    };
    for (const RawStateCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(permissionStateFromRaw(QStringView(c.raw)), c.state);
        // Only an accepted string has a way back; for nullopt there is no state to convert.
        if (c.state) {
            EXPECT_EQ(toRaw(*c.state), QString::fromUtf16(c.raw));
        }
    }
}

} // namespace
} // namespace belvane
