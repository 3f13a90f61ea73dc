/*
 * Pins the value rules of the audio document types: which durations are stored, what equality and
 * hashing compare, the exact JSON text, the German error messages and the accepted file
 * extensions. Building a document and decoding one follow different rules, as the constructor
 * replaces negative or NaN durations by 0 while decoding keeps what the text says. Most tests are
 * tables of input and expected result.
 */
#include "BelvaneCore/domain/AudioDocument.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/json/JsonRecord.h"
#include "BelvaneCore/domain/SupportedAudioFormat.h"

#include "tests/core/domain/TestValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace belvane;
using belvane::testing::documentWithDuration;
using belvane::testing::utc;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The exact bytes expected from encoding: keys in alphabetical order, slashes escaped as \/, the
// space in the URL as %20, the id in capitals without braces and the time in UTC with whole
// seconds.
const QByteArray documentJson = R"({"channelCount":2,"createdAt":"2024-05-01T12:34:56Z","displayName":"a b",)"
                                R"("duration":12.5,"id":"8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6",)"
                                R"("isTemporaryRecording":false,"sampleRate":44100,"url":"file:\/\/\/home\/u\/a%20b.mp3"})";
} // namespace

TEST(AudioDocument, ConstructorStoresOnlyNonNegativeDurations)
{
    const struct {
        const char* name;
        double given;
        double stored;
    } rows[] = {
        { "negative becomes 0", -3, 0 },
        { "not a number becomes 0", notANumber, 0 },
        { "minus infinity becomes 0", -inf, 0 },
        { "positive stays", 12.5, 12.5 },
        { "plus infinity stays", inf, inf },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(documentWithDuration(row.given).duration(), row.stored);
    }
    // -0.0 compares equal to 0, so only the sign bit can show that it is stored unchanged and not
    // replaced by 0.
    EXPECT_TRUE(std::signbit(documentWithDuration(-0.0).duration()));
}

TEST(AudioDocument, EqualityCoversEveryFieldAndHashingFollowsIt)
{
    const AudioDocument base = documentWithDuration(0.0);
    // Differs from base in createdAt alone, by one second; the next document differs in id alone.
    const AudioDocument otherTime(base.id(), base.url(), base.displayName(), 0.0, 44100.0, 2, false,
        base.createdAt().addSecs(1));
    const AudioDocument otherId(QUuid::createUuid(), base.url(), base.displayName(), 0.0, 44100.0, 2, false,
        base.createdAt());
    EXPECT_NE(base, otherTime);
    EXPECT_NE(base, otherId);

    const AudioDocument negativeZero = documentWithDuration(-0.0);
    EXPECT_EQ(base, negativeZero);
    // Equal documents must hash alike, or a hash table would miss one of them. 0.0 and -0.0 are
    // equal but have different bits, so hashing the raw bytes of the duration would break this.
    EXPECT_EQ(qHash(base), qHash(negativeZero));
    EXPECT_EQ(std::hash<AudioDocument> {}(base), std::hash<AudioDocument> {}(negativeZero));
    const AudioDocument unknownRate(base.id(), base.url(), base.displayName(), 0.0, notANumber, 2, false, base.createdAt());
    // NaN is unequal to itself, so a document with an unknown sample rate does not even equal
    // itself. A shortcut that compares addresses first would break this.
    EXPECT_NE(unknownRate, unknownRate);
}

TEST(AudioDocument, JsonFormRoundTripsAndReadsDurationsUnchanged)
{
    EXPECT_EQ(json::encode(documentWithDuration(12.5)), documentJson);
    EXPECT_EQ(json::decode<AudioDocument>(documentJson), documentWithDuration(12.5));

    QByteArray negative = documentJson;
    negative.replace("\"duration\":12.5", "\"duration\":-3");
    // The constructor would have turned -3 into 0; decoding must leave it alone.
    EXPECT_EQ(json::decode<AudioDocument>(negative).duration(), -3);
}

TEST(AudioDocument, EveryKeyIsRequired)
{
    const QJsonObject complete = json::parse(documentJson).toObject();
    // Takes the keys from the complete object, so a key added to documentJson is covered without
    // changing the test.
    for (const QString& key : complete.keys()) {
        SCOPED_TRACE(key.toStdString());
        QJsonObject missing = complete;
        missing.remove(key);
        try {
            (void)json::Codec<AudioDocument>::decode(missing);
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodingError& error) {
            EXPECT_EQ(error.kind(), json::DecodingError::Kind::keyNotFound);
            // The path holds just the missing key, because the document is the outermost object.
            EXPECT_EQ(error.codingPath(), QStringList { key });
        }
    }
}

TEST(AudioDocumentError, DescribesEveryCaseInGerman)
{
    using Kind = AudioDocumentError::Kind;
    const struct {
        AudioDocumentError error;
        const char* text;
    } rows[] = {
        { AudioDocumentError::unsupportedFormat(QStringLiteral("flac")),
            "Das Format .flac wird nicht unterstützt. Verwende MP3, M4A, WAV, AIFF oder CAF." },
        { AudioDocumentError(Kind::unreadable), "Die Audiodatei kann nicht gelesen oder decodiert werden." },
        { AudioDocumentError(Kind::protectedContent), "Geschützte Audiodateien können nicht verarbeitet werden." },
        { AudioDocumentError(Kind::invalidDuration), "Die Audiodatei enthält keine verwendbare Audiospur." },
        { AudioDocumentError(Kind::symbolicLinkRejected),
            "Symbolische Verknüpfungen werden aus Sicherheitsgründen nicht geöffnet." },
        { AudioDocumentError(Kind::outsideUserSelection), "Auf die gewählte Datei konnte nicht sicher zugegriffen werden." },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(row.error.description(), QString::fromUtf8(row.text));
        // what() must give the same text as description(), as UTF-8 bytes, umlauts included.
        EXPECT_STREQ(row.error.what(), row.text);
    }
}

// The extension is compared as given, so MP3 and mp3 make different errors although the format
// check ignores case.
TEST(AudioDocumentError, EqualityComparesCaseAndExtension)
{
    EXPECT_NE(AudioDocumentError::unsupportedFormat(QStringLiteral("MP3")),
        AudioDocumentError::unsupportedFormat(QStringLiteral("mp3")));
    EXPECT_EQ(AudioDocumentError::unsupportedFormat(QStringLiteral("ogg")),
        AudioDocumentError::unsupportedFormat(QStringLiteral("ogg")));
    EXPECT_NE(AudioDocumentError(AudioDocumentError::Kind::unreadable),
        AudioDocumentError(AudioDocumentError::Kind::protectedContent));
}

// Only the last extension counts, so archive.tar.wav passes as wav, and Song.MP3 passes after
// lower-casing. A trailing slash leaves an empty file name, which is why folder.mp3/ is refused.
TEST(SupportedAudioFormat, SupportsTheNameAloneByItsLowerCasedExtension)
{
    const struct {
        const char* path;
        bool supported;
    } rows[] = {
        { "/music/Song.MP3", true },
        { "/music/take.aif", true },
        { "/music/take.aifc", true },
        { "/music/my song.m4a", true },
        { "/music/archive.tar.wav", true },
        { "/music/tone.m4r", false },
        { "/music/tone.flac", false },
        { "/music/README", false },
        { "/music/.mp3", false }, // a hidden file's name is no extension
        { "/music/trailing.", false },
        { "/music/folder.mp3/", false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(supportedAudioFormat::supports(QUrl::fromLocalFile(QString::fromUtf8(row.path))), row.supported);
    }
}

TEST(SupportedAudioFormat, RawValuesAreExactAndFewerThanTheExtensions)
{
    // Copied into a vector so that order and number of cases can be compared in one step.
    const std::vector<SupportedAudioFormat> cases(allCases<SupportedAudioFormat>().begin(),
        allCases<SupportedAudioFormat>().end());
    EXPECT_EQ(cases, (std::vector { SupportedAudioFormat::mp3, SupportedAudioFormat::m4a, SupportedAudioFormat::wav,
                         SupportedAudioFormat::aiff, SupportedAudioFormat::caf }));
    for (const SupportedAudioFormat format : cases)
        EXPECT_EQ(fromRaw<SupportedAudioFormat>(toRaw(format)), format);
    // aif is an allowed extension but not a raw value. The five formats have seven extensions, aif
    // and aifc being the extra two, so fromRaw cannot stand in for the extension check.
    EXPECT_EQ(fromRaw<SupportedAudioFormat>(u"aif"), std::nullopt);
    EXPECT_EQ(fromRaw<SupportedAudioFormat>(u"MP3"), std::nullopt);
    EXPECT_EQ(supportedAudioFormat::allowedExtensions(),
        (QSet<QString> { "mp3", "m4a", "wav", "aiff", "caf", "aif", "aifc" }));
}
