/*
 * Pins the export settings, the verification record and the error texts to their exact stored and
 * displayed forms. ExportConfiguration has two ways in: its constructor clamps unusable fades to
 * 0, while decoding and direct assignment keep what they are given. The refusal test starts from
 * standardJson, alters one key at a time through standardObject(), and expects an error that names
 * that key.
 */
#include "BelvaneCore/domain/ExportConfiguration.h"
#include "BelvaneCore/domain/ExportError.h"
#include "BelvaneCore/domain/ExportVerification.h"
#include "BelvaneCore/json/JsonRecord.h"

#include <gtest/gtest.h>

#include <limits>

using namespace belvane;

namespace {
// This text serves both as the expected encoding of ExportConfiguration::standard() and as the
// base for altered objects, so a change to the standard values has to be made here too.
const QByteArray standardJson = R"({"bitRate":256000,"channelCount":2,"fadeInDuration":0.02,"fadeOutDuration":0.02,)"
                                R"("fileType":"m4r","sampleRate":44100})";

// Parses afresh on each call, so a test can alter its object without touching another's.
QJsonObject standardObject()
{
    return json::parse(standardJson).toObject();
}
} // namespace

// Raw values are the lower-case file extensions, not the enumerator names: "m4a" gives garageBand,
// while "ringtone" and "M4R" give nothing.
TEST(ExportFileType, RawValuesAreTheExtensions)
{
    ASSERT_EQ(allCases<ExportFileType>().size(), 2u);
    EXPECT_EQ(allCases<ExportFileType>()[0], ExportFileType::ringtone);
    EXPECT_EQ(toRaw(ExportFileType::ringtone), "m4r");
    EXPECT_EQ(toRaw(ExportFileType::garageBand), "m4a");
    EXPECT_EQ(title(ExportFileType::ringtone), "Klingelton (.m4r)");
    EXPECT_EQ(title(ExportFileType::garageBand), "GarageBand (.m4a)");
    EXPECT_EQ(fromRaw<ExportFileType>(u"m4a"), ExportFileType::garageBand);
    EXPECT_EQ(fromRaw<ExportFileType>(u"ringtone"), std::nullopt);
    EXPECT_EQ(fromRaw<ExportFileType>(u"M4R"), std::nullopt);
}

TEST(ExportConfiguration, StandardAndFadeClamping)
{
    EXPECT_EQ(ExportConfiguration::standard(), ExportConfiguration(ExportFileType::ringtone, 44100, 2, 256000, 0.02, 0.02));
    ExportConfiguration garageBand = ExportConfiguration::standard();
    garageBand.fileType = ExportFileType::garageBand;
    EXPECT_NE(garageBand, ExportConfiguration::standard());

    // A negative fade and a NaN both become 0. NaN needs its own thought when changing the clamp,
    // since every ordered comparison with it is false.
    ExportConfiguration clamped(ExportFileType::ringtone, 44100, 2, 256000, -0.5, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(clamped.fadeInDuration, 0);
    EXPECT_EQ(clamped.fadeOutDuration, 0);
    // Clamping belongs to the constructor alone; the field is plain data and keeps -0.5 once
    // assigned.
    clamped.fadeInDuration = -0.5;
    EXPECT_EQ(clamped.fadeInDuration, -0.5);
}

TEST(ExportConfiguration, JsonFormKeepsStoredValues)
{
    EXPECT_EQ(json::encode(ExportConfiguration::standard()), standardJson);
    EXPECT_EQ(json::decode<ExportConfiguration>(standardJson), ExportConfiguration::standard());

    // Decoding must not run the clamp, or a stored -1 would come back as 0 and the file would
    // change when written again.
    QJsonObject negativeFade = standardObject();
    negativeFade.insert(u"fadeInDuration", -1);
    EXPECT_EQ(json::Codec<ExportConfiguration>::decode(negativeFade).fadeInDuration, -1);
}

// Each kind of damage has its own error kind: a string that names no case is corrupted data, an
// absent key is not found, a null has no value, and a fraction where an integer belongs is a type
// mismatch.
TEST(ExportConfiguration, RefusesUnknownFileTypesAndMissingKeys)
{
    using Kind = json::DecodingError::Kind;
    const struct {
        const char* name;
        const char* key;
        QJsonValue value; // undefined removes the key
        Kind kind;
    } rows[] = {
        { "file type of an input format", "fileType", QStringLiteral("mp3"), Kind::dataCorrupted },
        { "file type in upper case", "fileType", QStringLiteral("M4R"), Kind::dataCorrupted },
        { "no bit rate", "bitRate", QJsonValue(QJsonValue::Undefined), Kind::keyNotFound },
        { "bit rate with a fraction", "bitRate", 256000.5, Kind::typeMismatch },
        { "null channel count", "channelCount", QJsonValue::Null, Kind::valueNotFound },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh object for each row keeps one row's damage out of the next.
        QJsonObject object = standardObject();
        if (row.value.isUndefined())
            object.remove(QLatin1String(row.key));
        else
            object.insert(QLatin1String(row.key), row.value);
        try {
            (void)json::Codec<ExportConfiguration>::decode(object);
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodingError& error) {
            EXPECT_EQ(error.kind(), row.kind);
            // The path holds just the damaged key, because the configuration is decoded here as
            // the top-level object.
            EXPECT_EQ(error.codingPath(), QStringList { QLatin1String(row.key) });
        }
    }
}

TEST(ExportVerification, JsonFormHoldsEveryField)
{
    const ExportVerification verification(QUrl::fromLocalFile(QStringLiteral("/tmp/Ton.m4r")), 29.98,
        QStringLiteral("AAC-LC / MPEG-4"), 44100, 2, 256000, 958113, true);
    const QByteArray text = json::encode(verification);
    // Keys are sorted, and slashes are escaped in ordinary text such as the format description as
    // well as in the URL.
    EXPECT_EQ(text, R"({"bitRate":256000,"channelCount":2,"duration":29.98,"fileSize":958113,)"
                    R"("formatDescription":"AAC-LC \/ MPEG-4","isPlayable":true,"sampleRate":44100,)"
                    R"("url":"file:\/\/\/tmp\/Ton.m4r"})");
    EXPECT_EQ(json::decode<ExportVerification>(text), verification);

    // Changing one flag is enough to break equality, and the same flag has no default when its key
    // is missing.
    ExportVerification other = verification;
    other.isPlayable = false;
    EXPECT_NE(other, verification);
    QJsonObject missing = json::parse(text).toObject();
    missing.remove(u"isPlayable");
    EXPECT_THROW(json::Codec<ExportVerification>::decode(missing), json::DecodingError);
}

TEST(ExportError, DescribesEveryCaseInGerman)
{
    using Kind = ExportError::Kind;
    // An empty detail still leaves the prefix with its colon and trailing blank. Kinds built
    // without a detail have a fixed sentence.
    const struct {
        ExportError error;
        const char* text;
    } rows[] = {
        { ExportError::encodingFailed({}), "Der AAC-Export ist fehlgeschlagen: " },
        { ExportError::encodingFailed(QStringLiteral("kein Encoder")), "Der AAC-Export ist fehlgeschlagen: kein Encoder" },
        { ExportError::verificationFailed(QStringLiteral("Dauer")), "Der Export konnte nicht bestätigt werden: Dauer" },
        { ExportError(Kind::selectionTooLong), "Der Export überschreitet die maximale Dauer von 30 Sekunden." },
        { ExportError(Kind::selectionInvalid), "Die Auswahl kann nicht exportiert werden." },
        { ExportError(Kind::destinationExtensionMismatch), "Die Dateiendung passt nicht zum gewählten Exportformat." },
        { ExportError(Kind::symbolicLinkDestination),
            "Ein symbolischer Link kann nicht als sicheres Exportziel verwendet werden." },
        { ExportError(Kind::protectedSource), "Geschützte Audioquellen können nicht exportiert werden." },
        { ExportError(Kind::atomicMoveFailed), "Die fertige Datei konnte nicht sicher am Ziel abgelegt werden." },
    };
    // The literals contain umlauts, so they are converted as UTF-8 before the comparison.
    for (const auto& row : rows)
        EXPECT_EQ(row.error.description(), QString::fromUtf8(row.text));

    // Equality takes in both kind and detail: the same kind with "a" and "b" differs, and so does
    // the same "a" under two kinds.
    EXPECT_NE(ExportError::verificationFailed(QStringLiteral("a")), ExportError::verificationFailed(QStringLiteral("b")));
    EXPECT_EQ(ExportError(Kind::atomicMoveFailed), ExportError(Kind::atomicMoveFailed));
    EXPECT_NE(ExportError::encodingFailed(QStringLiteral("a")), ExportError::verificationFailed(QStringLiteral("a")));
}
