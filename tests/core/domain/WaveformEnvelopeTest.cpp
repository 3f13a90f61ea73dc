/*
 * Tests waveform samples, the envelope that groups them and the progress updates that carry an
 * envelope. Constructors clamp out-of-range values, whereas JSON decoding stores numbers unchanged
 * and refuses only incomplete or unrepresentable ones. NaN gets special attention, because its
 * treatment differs from field to field.
 */
#include "BelvaneCore/json/JsonRecord.h"
#include "BelvaneCore/domain/WaveformAnalysisUpdate.h"
#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace belvane;

namespace {
constexpr float floatNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float floatInf = std::numeric_limits<float>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(WaveformSample, ConstructorLimitsLevelsToZeroThroughOne)
{
    const struct {
        const char* name;
        float given;
        float stored;
    } rows[] = {
        { "above 1", 1.7f, 1.0f },
        { "negative", -0.2f, 0.0f },
        { "minus infinity", -floatInf, 0.0f },
        { "plus infinity", floatInf, 1.0f },
        { "inside", 0.25f, 0.25f },
        { "exactly 1", 1.0f, 1.0f },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The value is passed once as peak and once as rms, since both must be limited in the same
        // way.
        EXPECT_EQ(WaveformSample(row.given, 0.5f).peak(), row.stored);
        EXPECT_EQ(WaveformSample(0.5f, row.given).rms(), row.stored);
    }
    // -0 and +0 compare equal, so only the sign bit reveals which one was stored.
    EXPECT_FALSE(std::signbit(WaveformSample(-0.0f, 0).peak())) << "-0 is stored as +0";
    // Clamping lets NaN through, and such a sample is not equal even to itself.
    const WaveformSample unknown(floatNaN, 0.5f);
    EXPECT_TRUE(std::isnan(unknown.peak()));
    EXPECT_NE(unknown, unknown);
}

TEST(WaveformEnvelope, ConstructorClampsDurationAndFrameCount)
{
    const WaveformEnvelope negative({}, -3, 44100, -5);
    EXPECT_EQ(negative.duration(), 0);
    EXPECT_EQ(negative.sourceFrameCount(), 0);
    // Unlike a sample level, a duration of NaN becomes 0.
    EXPECT_EQ(WaveformEnvelope({}, notANumber, 44100, 1).duration(), 0);
    // A duration of -0 keeps its sign, again unlike a sample level, so the two clamps are not
    // interchangeable.
    EXPECT_TRUE(std::signbit(WaveformEnvelope({}, -0.0, 44100, 1).duration()));
    EXPECT_EQ(WaveformEnvelope({}, std::numeric_limits<double>::infinity(), 44100, 1).duration(),
        std::numeric_limits<double>::infinity());
    EXPECT_EQ(WaveformEnvelope({}, 2, -1, 7).sampleRate(), -1) << "the sample rate is stored unchanged";
}

TEST(WaveformEnvelope, EqualityComparesEverySample)
{
    EXPECT_EQ(WaveformEnvelope::empty(), WaveformEnvelope({}, 0, 0, 0));
    // Comparing addresses proves that each call returns the same shared object.
    EXPECT_EQ(&WaveformEnvelope::empty(), &WaveformEnvelope::empty());
    const WaveformEnvelope a({ WaveformSample(0.5f, 0.25f), WaveformSample(0.75f, 0.5f) }, 2, 44100, 88200);
    // Only the last rms value differs, by 0.0001, so a comparison that stopped at counts or at the
    // first sample would miss it.
    const WaveformEnvelope b({ WaveformSample(0.5f, 0.25f), WaveformSample(0.75f, 0.5001f) }, 2, 44100, 88200);
    const WaveformEnvelope shorter({ WaveformSample(0.5f, 0.25f) }, 2, 44100, 88200);
    EXPECT_NE(a, b);
    EXPECT_NE(a, shorter);
    EXPECT_EQ(a, WaveformEnvelope(a.samples(), 2, 44100, 88200));
}

TEST(WaveformEnvelope, JsonFormWritesShortFloatsAndReadsWithoutClamping)
{
    // 0.1f must appear as 0.1. Widened to double before writing, it would become 0.10000000149 and
    // make the text longer without adding precision.
    const WaveformEnvelope envelope({ WaveformSample(0.1f, 0.05f), WaveformSample(1, 0.7071068f) }, 1.5, 48000, 72000);
    const QByteArray text = json::encode(envelope);
    EXPECT_EQ(text, R"({"duration":1.5,"sampleRate":48000,"samples":[{"peak":0.1,"rms":0.05},)"
                    R"({"peak":1,"rms":0.7071068}],"sourceFrameCount":72000})");
    EXPECT_EQ(json::decode<WaveformEnvelope>(text), envelope);

    // The constructor would have limited these levels to 1 and 0, but decoding keeps 2.5 as it was
    // stored.
    EXPECT_EQ(json::decode<WaveformSample>(R"({"peak":2.5,"rms":-1})").peak(), 2.5f);
    const WaveformEnvelope stored =
        json::decode<WaveformEnvelope>(R"({"duration":-1,"sampleRate":0,"samples":[],"sourceFrameCount":-4})");
    // Negative durations and frame counts survive decoding too, so readers of stored envelopes
    // can't rely on the constructor's limits.
    EXPECT_EQ(stored.duration(), -1);
    EXPECT_EQ(stored.sourceFrameCount(), -4);
}

TEST(WaveformEnvelope, JsonRefusesIncompleteRecords)
{
    using Kind = json::DecodingError::Kind;
    // The path leads to the faulty value, with array positions as text: in the third row the
    // second sample lacks its rms, giving samples, 1, rms. A fractional frame count is a type
    // mismatch, while 1e39 is a valid number too large for a float and therefore counts as
    // corrupted data.
    const struct {
        const char* json;
        Kind kind;
        QStringList path;
    } rows[] = {
        { R"({"duration":1,"sampleRate":0,"samples":[]})", Kind::keyNotFound, { "sourceFrameCount" } },
        { R"({"duration":1,"sampleRate":0,"samples":[],"sourceFrameCount":1.5})", Kind::typeMismatch,
            { "sourceFrameCount" } },
        { R"({"duration":1,"sampleRate":0,"samples":[{"peak":1,"rms":1},{"peak":1}],"sourceFrameCount":1})",
            Kind::keyNotFound, { "samples", "1", "rms" } },
        { R"({"duration":1,"sampleRate":0,"samples":[{"peak":1e39,"rms":0}],"sourceFrameCount":1})", Kind::dataCorrupted,
            { "samples", "0", "peak" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        try {
            (void)json::decode<WaveformEnvelope>(row.json);
            ADD_FAILURE() << "decoded";
        } catch (const json::DecodingError& error) {
            EXPECT_EQ(error.kind(), row.kind);
            EXPECT_EQ(error.codingPath(), row.path);
        }
    }
}

TEST(WaveformAnalysisUpdate, ProgressIsLimitedAndSourceHasRawValues)
{
    // Progress is held between 0 and 1, so 1.5 becomes 1 and -0.2 becomes 0.
    const std::pair<double, double> rows[] = { { 1.5, 1 }, { -0.2, 0 }, { 0.4, 0.4 }, { 1, 1 } };
    for (const auto& [given, stored] : rows)
        EXPECT_EQ(WaveformAnalysisUpdate(WaveformEnvelope::empty(), given, false, WaveformAnalysisUpdate::Source::cache)
                      .progress(),
            stored);
    // NaN is not turned into 0 here, so whoever displays the progress may receive it.
    EXPECT_TRUE(std::isnan(
        WaveformAnalysisUpdate(WaveformEnvelope::empty(), notANumber, true, WaveformAnalysisUpdate::Source::analysis)
            .progress()));

    using Source = WaveformAnalysisUpdate::Source;
    EXPECT_EQ(json::encode(Source::analysis), "\"analysis\"");
    EXPECT_EQ(json::decode<Source>("\"cache\""), Source::cache);
    // The raw name must match exactly, including case.
    EXPECT_EQ(fromRaw<Source>(u"Cache"), std::nullopt);
    EXPECT_THROW(json::decode<Source>("\"disk\""), json::DecodingError);
}
