/*
 * Tests the verification of exported AAC files at two levels. The check functions are called
 * directly with numbers at and around their limits, and each answers with an optional German
 * message. ExportVerifier::verify then runs on real files encoded through test::lavfiFixture,
 * where it returns the measured properties or throws an ExportError carrying such a message. The
 * last tests cover an empty file, a file cut in its audio and a stop requested before the call.
 */
#include "BelvaneAudio/export/ExportVerifier.h"
#include "BelvaneAudio/export/ExportVerifierChecks.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/RowNames.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace belvane::audio {
namespace {

// Fields are filled by position: length, sample rate, bit rate, channel count. At 256000 the rows
// allow a twentieth either way, 12800, so 243200 and 268800 are the outermost accepted rates.
const ExportExpectation standard{10.0, 44100, 256000, 2};

// The rows at 30 s show how the tolerance meets binary doubles: 10.12 - 10 comes out just below
// 0.12 and passes, while 30.12 - 30 comes out just above it and fails.
ExportExpectation withLength(double length)
{
    ExportExpectation expected = standard;
    expected.length = length;
    return expected;
}

// Reaches rates where a twentieth is less than 8000. For 128000 it would be 6400, yet 120000
// passes and 119999 fails, so the tolerance does not shrink below 8000; at 160000 both rules give
// 8000.
ExportExpectation withBitRate(std::int64_t bitRate)
{
    ExportExpectation expected = standard;
    expected.bitRate = bitRate;
    return expected;
}

struct CheckCase {
    std::string name;
    std::optional<QString> failure;
    std::optional<QString> expected;
};

using test::PrintTo;

class ExportVerifierCheckTest : public testing::TestWithParam<CheckCase> {};

// No check runs in this body: the calls sit in the parameter list, which GoogleTest evaluates when
// it registers the tests. A breakpoint in a check is therefore hit before the first test starts.
TEST_P(ExportVerifierCheckTest, AnswersTheExpectedFailure)
{
    EXPECT_EQ(GetParam().failure, GetParam().expected);
}

// Lengths are written with at least one decimal, so 10 appears as 10.0. The whole text is
// compared, so rewording a message breaks its rows.
const QString badLength10 = QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 10.0 s, erhalten 10.13 s).");
const QString badBitRate = QStringLiteral("Die Bitrate ist nicht 256 kbit/s.");
const QString badProfile = QStringLiteral("Die Ausgabedatei wurde nicht vollständig im erwarteten Profil decodiert.");
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Rows keep the other conditions satisfied to isolate one. ZeroDuration expects 0.1 s, so its gap
// lies inside the 0.12 s tolerance and only the demand for a positive length refuses it;
// NegativeDuration does the same with a gap of 0.05. NaN makes every ordered comparison false, so
// testing only for a difference above the limit would let it pass. Bit rates are rounded first:
// 243199.5 becomes 243200 and passes, 243199.25 becomes 243199 and fails. 435000 decoded frames
// are 6000 short, about 0.136 s, whereas 8 extra frames are accepted.
INSTANTIATE_TEST_SUITE_P(Checks, ExportVerifierCheckTest,
    testing::Values(
        CheckCase{"LengthJustInside", durationFailure(true, 10.12, 1, standard), std::nullopt},
        CheckCase{"LengthJustOutside", durationFailure(true, 10.13, 1, standard), badLength10},
        CheckCase{"ThirtyPointEleven", durationFailure(true, 30.11, 1, withLength(30.0)), std::nullopt},
        CheckCase{"ThirtyPointTwelve", durationFailure(true, 30.12, 1, withLength(30.0)),
            QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 30.0 s, erhalten 30.12 s).")},
        CheckCase{"NotPlayable", durationFailure(false, 10.0, 1, standard),
            QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 10.0 s, erhalten 10.0 s).")},
        CheckCase{"NoTrack", durationFailure(true, 10.0, 0, standard),
            QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 10.0 s, erhalten 10.0 s).")},
        CheckCase{"ZeroDuration", durationFailure(true, 0.0, 1, withLength(0.1)),
            QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 0.1 s, erhalten 0.0 s).")},
        CheckCase{"NegativeDuration", durationFailure(true, -0.05, 1, withLength(0.0)),
            QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 0.0 s, erhalten -0.05 s).")},
        CheckCase{"NanDuration", durationFailure(true, nan, 1, standard),
            QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 10.0 s, erhalten nan s).")},
        CheckCase{"HalfHertzOff", sampleRateFailure(44100.5, standard), std::nullopt},
        CheckCase{"WholeHertzOff", sampleRateFailure(44101, standard), QStringLiteral("Die Abtastrate ist nicht 44100 Hz.")},
        CheckCase{"FractionalExpectedRate", sampleRateFailure(48000, ExportExpectation{10, 44100.9, 256000, 2}),
            QStringLiteral("Die Abtastrate ist nicht 44100 Hz.")},
        CheckCase{"ChannelsEqual", channelCountFailure(2, standard), std::nullopt},
        CheckCase{"Mono", channelCountFailure(1, standard), QStringLiteral("Die Kanalzahl ist nicht 2.")},
        CheckCase{"RateAtLowerEdge", bitRateFailure(243200.0F, standard), std::nullopt},
        CheckCase{"RateAtUpperEdge", bitRateFailure(268800.0F, standard), std::nullopt},
        CheckCase{"RateOneBelowEdge", bitRateFailure(243199.0F, standard), badBitRate},
        CheckCase{"HalfRoundsAwayFromZero", bitRateFailure(243199.5F, standard), std::nullopt},
        CheckCase{"BelowHalfRoundsDown", bitRateFailure(243199.25F, standard), badBitRate},
        CheckCase{"LowRateTolerance", bitRateFailure(120000.0F, withBitRate(128000)), std::nullopt},
        CheckCase{"LowRateOutside", bitRateFailure(119999.0F, withBitRate(128000)),
            QStringLiteral("Die Bitrate ist nicht 128 kbit/s.")},
        CheckCase{"At160000TheTwentiethIs8000", bitRateFailure(152000.0F, withBitRate(160000)), std::nullopt},
        CheckCase{"At160000Outside", bitRateFailure(151999.0F, withBitRate(160000)),
            QStringLiteral("Die Bitrate ist nicht 160 kbit/s.")},
        CheckCase{"RateNotANumber", bitRateFailure(std::numeric_limits<float>::quiet_NaN(), standard), badBitRate},
        CheckCase{"DecodedMatches", decodedProfileFailure(441008, 44100, 2, 10.0, standard), std::nullopt},
        CheckCase{"DecodedNothing", decodedProfileFailure(0, 44100, 2, 10.0, standard), badProfile},
        CheckCase{"DecodedTooShort", decodedProfileFailure(435000, 44100, 2, 10.0, standard), badProfile},
        CheckCase{"DecodedOtherRate", decodedProfileFailure(480000, 48000, 2, 10.0, standard), badProfile},
        CheckCase{"DecodedMono", decodedProfileFailure(441000, 44100, 1, 10.0, standard), badProfile}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Files made by the ffmpeg program, each failing one check (or none).
struct FileCase {
    std::string name;
    QString source;
    QStringList options;
    ExportExpectation expected;
    // Empty marks a file that must verify; otherwise this is the exact detail the ExportError must
    // carry.
    QString failure;
};

const QString sine10 = QStringLiteral("sine=frequency=440:sample_rate=44100:duration=10");
// The sine source has one channel, so -ac 2 is needed to reach the expected count; the Mono row
// leaves it out. Rows may append options, because ffmpeg uses the last value of a repeated one.
const QStringList aac128{QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"),
                         QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-f"), QStringLiteral("ipod")};
const ExportExpectation at128{10.0, 44100, 128000, 2};

class ExportVerifierFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(ExportVerifierFileTest, ChecksTheFile)
{
    const FileCase& c = GetParam();
    const QString path = test::lavfiFixture(QStringLiteral("export.m4a"), c.source, c.options);
    ASSERT_FALSE(path.isEmpty());
    const ExportExpectation& e = c.expected;
    if (c.failure.isEmpty()) {
        const ExportVerification verification = ExportVerifier::verify(path, e.length, e.sampleRate, e.bitRate, e.channelCount);
        EXPECT_DOUBLE_EQ(verification.duration, 10.0);
        EXPECT_EQ(verification.formatDescription, QStringLiteral("AAC-LC / MPEG-4"));
        EXPECT_EQ(verification.sampleRate, 44100);
        EXPECT_EQ(verification.channelCount, 2);
        EXPECT_NEAR(static_cast<double>(verification.bitRate), 128000, 8000);
        EXPECT_EQ(verification.fileSize, QFile(path).size());
        EXPECT_TRUE(verification.isPlayable);
        return;
    }
    try {
        ExportVerifier::verify(path, e.length, e.sampleRate, e.bitRate, e.channelCount);
        FAIL() << "verified";
    } catch (const ExportError& error) {
        EXPECT_EQ(error, ExportError::verificationFailed(c.failure)) << error.detail().toStdString();
    }
}

// TooShort changes only the length, OtherRate only the source rate and MainProfile only the
// profile, so the message shows which check refused the file. UnpaddedEncoderUndershoots appends a
// second -b:a that replaces the 128k of aac128. The WAVE row asks for the same .m4a name as the
// others, so its content has to give it away.
INSTANTIATE_TEST_SUITE_P(Files, ExportVerifierFileTest,
    testing::Values(
        FileCase{"AacLowComplexityPasses", sine10, aac128, at128, {}},
        FileCase{"TooShort", QStringLiteral("sine=frequency=440:sample_rate=44100:duration=5"), aac128, at128,
            QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 10.0 s, erhalten 5.0 s).")},
        FileCase{"Mp3InMpeg4", sine10,
            {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-ac"), QStringLiteral("2"),
             QStringLiteral("-f"), QStringLiteral("mp4")},
            at128, QStringLiteral("Der Codec ist nicht AAC-LC.")},
        FileCase{"MainProfile", sine10, aac128 + QStringList{QStringLiteral("-profile:a"), QStringLiteral("aac_main")},
            at128, QStringLiteral("Das AAC-Profil ist nicht AAC-LC.")},
        FileCase{"OtherRate", QStringLiteral("sine=frequency=440:sample_rate=48000:duration=10"), aac128, at128,
            QStringLiteral("Die Abtastrate ist nicht 44100 Hz.")},
        FileCase{"Mono", sine10,
            {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("128k"),
             QStringLiteral("-f"), QStringLiteral("ipod")},
            at128, QStringLiteral("Die Kanalzahl ist nicht 2.")},
        // FFmpeg's encoder alone stays far below 256 kbit/s.
        FileCase{"UnpaddedEncoderUndershoots", sine10, aac128 + QStringList{QStringLiteral("-b:a"), QStringLiteral("256k")},
            ExportExpectation{10.0, 44100, 256000, 2}, QStringLiteral("Die Bitrate ist nicht 256 kbit/s.")},
        FileCase{"WaveIsNoMpeg4File", sine10, {QStringLiteral("-f"), QStringLiteral("wav")}, at128,
            QStringLiteral("Die Ausgabedatei oder ihre Metadaten sind beschädigt und konnten nicht vollständig geprüft werden.")}),
    [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// Real files whose length after the edit list lies on either side of the
// 0.12 s tolerance around 10 s: whole frame counts must not gain a rounding
// error on the way to seconds. FFmpeg's muxer states the edit in milliseconds,
// so the nearest lengths outside lie 1 ms off.
struct EdgeCase {
    std::string name;
    // Samples per channel at 44100 Hz, where 0.12 s is 5292: the edges are 441000 + 5292 = 446292
    // and 441000 - 5292 = 435708.
    std::int64_t frames;
    bool passes;
};

void PrintTo(const EdgeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportVerifierEdgeTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(ExportVerifierEdgeTest, AcceptsExactlyTheTolerance)
{
    const EdgeCase& c = GetParam();
    // end_sample names the first sample dropped, so exactly this many remain, with no rounding
    // through seconds.
    const QString source = QStringLiteral("sine=frequency=440:sample_rate=44100,atrim=end_sample=%1").arg(c.frames);
    const QString path = test::lavfiFixture(QStringLiteral("edge.m4a"), source, aac128);
    ASSERT_FALSE(path.isEmpty());
    const double seconds = static_cast<double>(c.frames) / 44100;
    if (c.passes) {
        // Compared without tolerance: 446292 / 44100 must give the double nearest to 10.12. The
        // next double up would already put the difference from 10 above 0.12 and the file would be
        // refused.
        EXPECT_EQ(ExportVerifier::verify(path, 10.0, 44100, 128000, 2).duration, seconds);
        return;
    }
    try {
        ExportVerifier::verify(path, 10.0, 44100, 128000, 2);
        FAIL() << "verified";
    } catch (const ExportError& error) {
        EXPECT_TRUE(error.detail().startsWith(QStringLiteral("Dauer oder Abspielbarkeit ist ungültig (erwartet 10.0 s")))
            << error.detail().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Edges, ExportVerifierEdgeTest,
    testing::Values(EdgeCase{"UpperEdge", 446292, true},
                    EdgeCase{"PastUpperEdge", 446336, false},
                    EdgeCase{"LowerEdge", 435708, true},
                    EdgeCase{"ShortOfLowerEdge", 435664, false}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

TEST(ExportVerifier, RefusesAnEmptyFile)
{
    QTemporaryDir dir;
    QFile empty(dir.filePath(QStringLiteral("empty.m4a")));
    // Opening for writing creates the file, so the verifier meets an existing path with zero bytes
    // rather than a missing one.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_THROW(ExportVerifier::verify(empty.fileName(), 10, 44100, 256000, 2), ExportError);
}

TEST(ExportVerifier, RefusesAFileCutShortInItsAudio)
{
    // +faststart puts the index at the front, so the cut removes audio while the index still
    // announces all of it. With the index at the end, the cut would take that away as well.
    const QString path = test::truncatedCopy(
        test::lavfiFixture(QStringLiteral("cut.m4a"), sine10,
                           aac128 + QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart")}),
        0.5);
    ASSERT_FALSE(path.isEmpty());
    try {
        ExportVerifier::verify(path, 10, 44100, 128000, 2);
        FAIL() << "verified";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::verificationFailed) << error.detail().toStdString();
    }
}

TEST(ExportVerifier, EndsWithTheCancellationWhenStopped)
{
    const QString path = test::lavfiFixture(QStringLiteral("export.m4a"), sine10, aac128);
    std::stop_source stop;
    stop.request_stop();
    // File and expectations match the row that passes, so only the stop can make verify throw. It
    // must surface as Cancelled, not as an ExportError.
    EXPECT_THROW(ExportVerifier::verify(path, 10, 44100, 128000, 2, stop.get_token()), Cancelled);
}

} // namespace
} // namespace belvane::audio
