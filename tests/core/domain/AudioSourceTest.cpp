/*
 * Exercises the choice of an input device and the equality, hashing and JSON text of devices,
 * source kinds and sources. The JSON tests compare exact bytes when encoding and then decode back
 * to a value, so a change in either direction shows. deviceJson is shared: it is the text of
 * device(7, false, true, true), and the AudioSource test nests it in its own expected text. The
 * device() helper takes the id, then the default, alive and virtual flags in that order.
 */
#include "BelvaneCore/domain/AudioSource.h"
#include "BelvaneCore/json/JsonRecord.h"

#include "tests/core/domain/TestValues.h"

#include <gtest/gtest.h>

using namespace belvane;
using belvane::testing::device;

namespace {
// Keys stand in alphabetical order because QJsonObject keeps them sorted and the comparison is
// byte for byte. A new field has to go in at its sorted place.
const QByteArray deviceJson = R"({"channelCount":1,"id":7,"isAlive":true,"isDefault":false,"isRunning":false,)"
                              R"("isVirtual":true,"name":"Device 7","nominalSampleRate":48000})";
} // namespace

// The passes look for a living default device, then a living hardware device, then any living
// device; within a pass the earlier entry wins. In the second row device 1 is default but dead and
// device 2 is alive but virtual, so the second pass yields 3. Two living virtual devices without a
// default are reached only by the last pass, which yields 1.
TEST(AudioInputDevice, PreferredPicksByThreePassesInListOrder)
{
    const struct {
        const char* name;
        std::vector<AudioInputDevice> devices;
        std::optional<std::uint32_t> preferred;
    } rows[] = {
        { "empty list", {}, std::nullopt },
        { "dead default, then virtual, then hardware", { device(1, true, false, false), device(2, false, true, true),
                                                            device(3, false, true, false) },
            3 },
        { "only virtual devices", { device(1, false, true, true), device(2, false, true, true) }, 1 },
        { "alive virtual default wins", { device(1, false, true, false), device(2, true, true, true) }, 2 },
        { "nothing alive", { device(1, true, false, false), device(2, false, false, false) }, std::nullopt },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<AudioInputDevice> chosen = AudioInputDevice::preferred(row.devices);
        // Comparing optionals covers both a chosen id and no choice at all without dereferencing
        // an empty result.
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, row.preferred);
    }
}

TEST(AudioInputDevice, JsonLeavesOutAnAbsentManufacturer)
{
    const AudioInputDevice virtualDevice = device(7, false, true, true);
    EXPECT_EQ(json::encode(virtualDevice), deviceJson);

    // An explicit null reads like a missing key, while encoding drops the key altogether.
    QJsonObject withNull = json::parse(deviceJson).toObject();
    withNull.insert(u"manufacturer", QJsonValue::Null);
    EXPECT_EQ(json::Codec<AudioInputDevice>::decode(withNull), virtualDevice);

    AudioInputDevice made = virtualDevice;
    made.manufacturer = QStringLiteral("Acme");
    EXPECT_NE(made, virtualDevice);
    EXPECT_EQ(json::decode<AudioInputDevice>(json::encode(made)), made);

    // An id of -1 has to be refused instead of wrapping to a large unsigned value.
    QJsonObject negativeId = withNull;
    negativeId.insert(u"id", -1);
    EXPECT_THROW(json::Codec<AudioInputDevice>::decode(negativeId), json::DecodingError);
}

// 0.0 and -0.0 compare equal but differ in their sign bit. A hash over the raw bits would give
// equal devices different hashes and break lookups in QSet and QHash.
TEST(AudioInputDevice, HashingFollowsEquality)
{
    AudioInputDevice zero = device(1, true, true, false);
    zero.nominalSampleRate = 0.0;
    AudioInputDevice negativeZero = zero;
    negativeZero.nominalSampleRate = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
}

TEST(AudioSourceKind, RawValuesTitlesAndCases)
{
    const struct {
        AudioSourceKind kind;
        const char* raw;
        const char* title;
    } rows[] = {
        { AudioSourceKind::file, "file", "Datei" },
        { AudioSourceKind::systemAudio, "systemAudio", "Systemaudio" },
        { AudioSourceKind::inputDevice, "inputDevice", "Mikrofon" },
    };
    // The loop indexes allCases with the table's positions, so a size mismatch must end the test
    // before it starts.
    ASSERT_EQ(allCases<AudioSourceKind>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(allCases<AudioSourceKind>()[i], rows[i].kind);
        EXPECT_EQ(toRaw(rows[i].kind), rows[i].raw);
        EXPECT_EQ(title(rows[i].kind), rows[i].title);
        // The German title is display text and must not be accepted as a raw value.
        EXPECT_EQ(fromRaw<AudioSourceKind>(QString::fromUtf8(rows[i].title)), std::nullopt);
        EXPECT_EQ(json::encode(rows[i].kind), QByteArray("\"") + rows[i].raw + "\"");
    }
    EXPECT_EQ(fromRaw<AudioSourceKind>(u"File"), std::nullopt);
    EXPECT_THROW(json::decode<AudioSourceKind>("\"Datei\""), json::DecodingError);
}

// The case name is the single key. Its payload sits under "_0", and a case without one holds an
// empty object. Slashes are escaped and the blank in the file name becomes %20.
TEST(AudioSource, JsonFormIsOneKeyObjectPerCase)
{
    const struct {
        const char* name;
        AudioSource source;
        AudioSourceKind kind;
        QByteArray json;
    } rows[] = {
        { "file", AudioSource::file(QUrl::fromLocalFile(QStringLiteral("/home/u/a b.mp3"))), AudioSourceKind::file,
            R"({"file":{"_0":"file:\/\/\/home\/u\/a%20b.mp3"}})" },
        { "system audio", AudioSource::systemAudio(), AudioSourceKind::systemAudio, R"({"systemAudio":{}})" },
        { "input device", AudioSource::inputDevice(device(7, false, true, true)), AudioSourceKind::inputDevice,
            R"({"inputDevice":{"_0":)" + deviceJson + "}}" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.source.kind(), row.kind);
        EXPECT_EQ(json::encode(row.source), row.json);
        EXPECT_EQ(json::decode<AudioSource>(row.json), row.source);
    }
}

// Two known cases, no key, one unknown key, and a known case beside an unknown key must all end in
// the same error.
TEST(AudioSource, RefusesObjectsWithoutExactlyOneCaseKey)
{
    const char* refused[] = {
        R"({"file":{"_0":"file:\/\/\/a.mp3"},"systemAudio":{}})",
        "{}",
        R"({"microphone":{}})",
        // Unknown keys are ignored in records, never inside the one-key object itself.
        R"({"file":{"_0":"file:\/\/\/a.mp3"},"bogus":1})",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        try {
            (void)json::decode<AudioSource>(text);
            // Reached only when nothing was thrown; without it an accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodingError& error) {
            EXPECT_EQ(error.kind(), json::DecodingError::Kind::typeMismatch);
            EXPECT_EQ(error.debugDescription(), "Invalid number of keys found, expected one.");
        }
    }
}

TEST(AudioSource, EqualityAndHashingByCaseThenValue)
{
    const AudioSource a = AudioSource::file(QUrl::fromLocalFile(QStringLiteral("/a.mp3")));
    EXPECT_EQ(a, AudioSource::file(QUrl(QStringLiteral("file:///a.mp3"))));
    EXPECT_NE(a, AudioSource::file(QUrl::fromLocalFile(QStringLiteral("/b.mp3"))));
    EXPECT_EQ(AudioSource::systemAudio(), AudioSource::systemAudio());
    EXPECT_NE(AudioSource::inputDevice(device(1, true, true, false)), AudioSource::inputDevice(device(2, true, true, false)));

    // Four entries give a size of 3, because the path-built and the string-built URL of /a.mp3 are
    // equal and hash alike.
    const QSet<AudioSource> set { a, AudioSource::systemAudio(), AudioSource::file(QUrl(QStringLiteral("file:///a.mp3"))),
        AudioSource::inputDevice(device(1, true, true, false)) };
    EXPECT_EQ(set.size(), 3);
    EXPECT_EQ(std::hash<AudioSource> {}(a), std::hash<AudioSource> {}(AudioSource::file(QUrl(QStringLiteral("file:///a.mp3")))));
}
