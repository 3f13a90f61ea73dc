#include "BelvaneAudio/capture/SystemAudioCaptureSession.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/capture/OutputPickerService.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace belvane::test {
namespace {

// `given` goes to the constructor, `limited` is what the session reports.
struct LimitCase {
    const char* name;
    double given;
    double limited;
};

class SystemAudioSessionLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(SystemAudioSessionLimit, TheMaximumIsLimitedToOneToNineHundredSeconds)
{
    const AppDirectories directories(scratchDirectory(QStringLiteral("SessionLimit")));
    const SystemAudioCaptureSession session(GetParam().given, directories, nullptr);
    EXPECT_EQ(session.maximumDuration(), GetParam().limited);
}

// NaN compares false with both bounds, so plain comparisons would let it through; it has to come
// out as the upper limit of 900.
INSTANTIATE_TEST_SUITE_P(Maxima, SystemAudioSessionLimit,
                         testing::Values(LimitCase{"HalfASecond", 0.5, 1.0}, LimitCase{"Thirty", 30.0, 30.0},
                                         LimitCase{"NineHundredAndOne", 901.0, 900.0},
                                         LimitCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 900.0}),
                         [](const testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// The file name is fixed at construction, and nothing is written yet.
TEST(SystemAudioCaptureSession, NamesItsFileInTheRecordingsFolderWithoutWritingIt)
{
    const AppDirectories directories(scratchDirectory(QStringLiteral("SessionName")));
    SystemAudioCaptureSession session(900.0, directories, nullptr);
    const QFileInfo file(session.outputURL());
    EXPECT_EQ(file.absolutePath(), directories.recordings());
    // An upper-case UUID between "system-" and ".caf": eight digits, three groups of four, then
    // twelve.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^system-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.caf$"))
                    .match(file.fileName())
                    .hasMatch())
        << file.fileName().toStdString();
    // The bare name and the path in outputURL() have to agree, since both are available before the
    // file exists.
    EXPECT_EQ(session.recordingFileName(), file.fileName());
    EXPECT_FALSE(file.exists());
    EXPECT_TRUE(session.source() == AudioSource::systemAudio());
}

TEST(SystemAudioCaptureSession, StopBeforeStartIsNotRunning)
{
    const AppDirectories directories(scratchDirectory(QStringLiteral("SessionStopFirst")));
    SystemAudioCaptureSession session(900.0, directories, nullptr);
    try {
        runTask(session.stop());
        FAIL() << "a document came back";
    } catch (const CaptureError& error) {
        EXPECT_EQ(error.kind(), CaptureError::Kind::notRunning);
    }
    // Cancelling a session that never ran has to return quietly; an exception here would fail the
    // test.
    runTask(session.cancel());
}

} // namespace
} // namespace belvane::test
