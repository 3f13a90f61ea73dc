/*
 * Checks how the two permission enums turn into raw strings and JSON and back. Raw strings must
 * match exactly, including case: a plain lookup answers an unknown string with nullopt, while the
 * JSON codec throws a DecodingError. The kinds are also checked for their order and for use as
 * hash keys.
 */
#include "BelvaneCore/domain/PermissionKind.h"
#include "BelvaneCore/domain/PermissionState.h"

#include <QHash>

#include <gtest/gtest.h>

namespace belvane {
namespace {

TEST(PermissionKindTest, AllCasesAreMicrophoneThenSystemAudio)
{
    // Asserted rather than expected, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(allCases<PermissionKind>().size(), 2U);
    EXPECT_EQ(allCases<PermissionKind>()[0], PermissionKind::microphone);
    EXPECT_EQ(allCases<PermissionKind>()[1], PermissionKind::systemAudio);
    for (PermissionKind kind : allCases<PermissionKind>())
        EXPECT_EQ(fromRaw<PermissionKind>(toRaw(kind)), kind);
    // The raw string differs from the enumerator's name, so renaming the enumerator must not
    // change it; data already written with "screenCapture" would no longer decode.
    EXPECT_EQ(toRaw(PermissionKind::systemAudio), QStringLiteral("screenCapture"));
    EXPECT_EQ(fromRaw<PermissionKind>(u"Microphone"), std::nullopt);
    EXPECT_EQ(fromRaw<PermissionKind>(u"screencapture"), std::nullopt);
}

TEST(PermissionKindTest, ServesAsMapKey)
{
    QHash<PermissionKind, PermissionState> states;
    states.insert(PermissionKind::microphone, PermissionState::granted);
    states.insert(PermissionKind::systemAudio, PermissionState::pickerMediated);
    EXPECT_EQ(states.value(PermissionKind::microphone), PermissionState::granted);
    EXPECT_EQ(states.value(PermissionKind::systemAudio), PermissionState::pickerMediated);
}

struct RawStateCase {
    const char* name;
    const char16_t* raw;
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
        EXPECT_EQ(fromRaw<PermissionState>(QStringView(c.raw)), c.state);
        // Only accepted strings have a state to turn back; reading the empty optional of "Granted"
        // would be undefined.
        if (c.state) {
            EXPECT_EQ(toRaw(*c.state), QString::fromUtf16(c.raw));
        }
    }
}

TEST(PermissionJsonTest, ValuesAreTheirRawStringsAndOtherStringsAreCorrupted)
{
    using KindCodec = json::Codec<PermissionKind>;
    using StateCodec = json::Codec<PermissionState>;
    EXPECT_EQ(KindCodec::encode(PermissionKind::systemAudio), QJsonValue(u"screenCapture"_qs));
    EXPECT_EQ(KindCodec::decode(QJsonValue(u"microphone"_qs)), PermissionKind::microphone);
    EXPECT_EQ(StateCodec::encode(PermissionState::pickerMediated), QJsonValue(u"pickerMediated"_qs));
    EXPECT_EQ(StateCodec::decode(QJsonValue(u"denied"_qs)), PermissionState::denied);

    for (const QString& text : { u"Granted"_qs, u"camera"_qs, u""_qs }) {
        SCOPED_TRACE(text.toStdString());
        // The unary plus turns both captureless lambdas into the same function pointer type;
        // without it their types differ and the braced list can't be deduced.
        for (const auto& decode : { +[](const QJsonValue& v) { StateCodec::decode(v); },
                                    +[](const QJsonValue& v) { KindCodec::decode(v); } }) {
            // Caught by hand because EXPECT_THROW would show only the type of the error, and its
            // kind matters here too.
            try {
                decode(QJsonValue(text));
                ADD_FAILURE() << "decoded";
            } catch (const json::DecodingError& error) {
                EXPECT_EQ(error.kind(), json::DecodingError::Kind::dataCorrupted);
            }
        }
    }
    // A number is refused as well, though here only the error type is fixed, not its kind.
    EXPECT_THROW(KindCodec::decode(QJsonValue(1)), json::DecodingError);
}

} // namespace
} // namespace belvane
