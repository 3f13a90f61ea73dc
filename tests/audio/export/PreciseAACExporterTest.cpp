/*
 * Runs whole exports from an MP3 fixture to a destination file and checks what is left on disk.
 * Each export is a task that runTask drives to its end within a time limit, handing back the
 * ExportVerification or letting the exception through. Successful, refused and cancelled exports
 * alike must leave the exports directory empty, and refused or cancelled ones must not create the
 * .m4r destination.
 */
#include "BelvaneAudio/export/PreciseAACExporter.h"

#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/ExportError.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace belvane {
namespace {

using test::runTask;

// The order of the members matters: m_directories is built from m_base and m_exporter from
// m_directories, and C++ initialises them as declared.
class PreciseAACExporterTest : public testing::Test {
protected:
    QString source() const
    {
        test::AudioFixtureSpec spec;
        spec.container = test::FixtureContainer::mp3;
        // Must agree with the last argument of the TimeSelection(1, 6, 8) used in the tests.
        spec.seconds = 8;
        return test::audioFixture(spec);
    }
    QString destination(const QString& name) const { return m_base + QLatin1Char('/') + name; }
    // Hidden is added so that a leftover dot file counts too; without NoDotAndDotDot the entries .
    // and .. would make every directory look occupied.
    bool exportsEmpty() const { return QDir(m_directories.exports()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    QString m_base = test::scratchDirectory(QStringLiteral("exporter"));
    AppDirectories m_directories{m_base + QStringLiteral("/Belvane")};
    PreciseAACExporter m_exporter{m_directories};
};

TEST_F(PreciseAACExporterTest, ExportsBothFileTypesAsTheSameVerifiedBytes)
{
    ExportConfiguration configuration = ExportConfiguration::standard();
    const ExportVerification ringtone =
        runTask(m_exporter.exportAudio(source(), destination(QStringLiteral("Ton.m4r")), TimeSelection(1, 6, 8),
                                       configuration, {}),
                test::kLongTaskLimit);
    // Only the type changes between the two exports, so the byte comparison below fails if the
    // file type, or anything that varies from run to run, gets into the output.
    configuration.fileType = ExportFileType::garageBand;
    const ExportVerification garageBand =
        runTask(m_exporter.exportAudio(source(), destination(QStringLiteral("Ton.m4a")), TimeSelection(1, 6, 8),
                                       configuration, {}),
                test::kLongTaskLimit);
    EXPECT_EQ(ringtone.url, QUrl::fromLocalFile(destination(QStringLiteral("Ton.m4r"))));
    EXPECT_EQ(ringtone.fileSize, garageBand.fileSize);
    // The selection from 1 to 6 s gives 5 s.
    EXPECT_NEAR(ringtone.duration, 5.0, 1e-6);
    QFile a(m_base + QStringLiteral("/Ton.m4r"));
    QFile b(m_base + QStringLiteral("/Ton.m4a"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_TRUE(exportsEmpty());
}

TEST_F(PreciseAACExporterTest, RefusesTheWrongExtensionAndEndsWhenCancelled)
{
    try {
        // The standard configuration goes with .m4r, as the test above shows, so the .m4a name
        // alone causes the refusal.
        runTask(m_exporter.exportAudio(source(), destination(QStringLiteral("Ton.m4a")), TimeSelection(1, 6, 8),
                                       ExportConfiguration::standard(), {}),
                test::kLongTaskLimit);
        FAIL() << "exported";
    } catch (const ExportError& error) {
        EXPECT_EQ(error, ExportError(ExportError::Kind::destinationExtensionMismatch));
        EXPECT_EQ(error.description(), QStringLiteral("Die Dateiendung passt nicht zum gewählten Exportformat."));
    }
    std::stop_source stop;
    stop.request_stop();
    // The name is now correct and the stop already requested, so the cancellation is the only
    // reason left to end.
    EXPECT_THROW(runTask(m_exporter.exportAudio(source(), destination(QStringLiteral("Ton.m4r")),
                                                TimeSelection(1, 6, 8), ExportConfiguration::standard(),
                                                stop.get_token()),
                         test::kLongTaskLimit),
                 Cancelled);
    EXPECT_FALSE(QFile::exists(m_base + QStringLiteral("/Ton.m4r")));
    EXPECT_TRUE(exportsEmpty());
}

// A configuration is outside input to the service: rates and channel counts
// that have no value in the encoder's units are refused, not converted.
struct UnusableConfiguration {
    const char* name;
    double sampleRate;
    std::int64_t channelCount;
    std::int64_t bitRate;
};

// Takes WithParamInterface rather than TestWithParam, because the fixture already derives from
// testing::Test and a second such base would be ambiguous.
class PreciseAACExporterConfigurationTest : public PreciseAACExporterTest,
                                            public testing::WithParamInterface<UnusableConfiguration> {};

TEST_P(PreciseAACExporterConfigurationTest, RefusesWhatTheEncoderCannotTake)
{
    const UnusableConfiguration& row = GetParam();
    // Channel count comes before bit rate here. Both are std::int64_t in the row, so swapping them
    // would still compile.
    const ExportConfiguration configuration(ExportFileType::ringtone, row.sampleRate, row.channelCount, row.bitRate,
                                            0.02, 0.02);
    try {
        runTask(m_exporter.exportAudio(source(), destination(QStringLiteral("Ton.m4r")), TimeSelection(1, 6, 8),
                                       configuration, {}),
                test::kLongTaskLimit);
        FAIL() << "exported";
    } catch (const ExportError& error) {
        EXPECT_EQ(error, ExportError::encodingFailed(
                             QStringLiteral("Der AAC-Encoder akzeptiert die Ausgabeeinstellungen nicht.")))
            << error.description().toStdString();
    }
    EXPECT_FALSE(QFile::exists(m_base + QStringLiteral("/Ton.m4r")));
    EXPECT_TRUE(exportsEmpty());
}

// ChannelsBeyondAnInt is 4294967298, which would become a plausible 2 if cut to 32 bits, so the
// range has to be checked before converting. Likewise 0.5 Hz would truncate to 0, and 1e12 exceeds
// the largest 32-bit int, 2147483647. NineChannels and NoBitRate do fit an int and must still be
// refused with the same message.
INSTANTIATE_TEST_SUITE_P(Configurations, PreciseAACExporterConfigurationTest,
    testing::Values(UnusableConfiguration{"RateNotANumber", std::numeric_limits<double>::quiet_NaN(), 2, 256000},
                    UnusableConfiguration{"RateBeyondAnInt", 1e12, 2, 256000},
                    UnusableConfiguration{"RateBelowOneHertz", 0.5, 2, 256000},
                    UnusableConfiguration{"ChannelsBeyondAnInt", 44100, (std::int64_t{1} << 32) + 2, 256000},
                    UnusableConfiguration{"NineChannels", 44100, 9, 256000},
                    UnusableConfiguration{"NoBitRate", 44100, 2, 0}),
    [](const testing::TestParamInfo<UnusableConfiguration>& info) { return std::string(info.param.name); });

} // namespace
} // namespace belvane
