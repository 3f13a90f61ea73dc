/*
 * Asks the factory for a session for each kind of audio source and checks what comes back. Files
 * are refused with a capture error, while system audio and input devices give a new session of the
 * matching type on each call. No session is started here, so the tests need no sound server.
 */
#include "BelvaneAudio/capture/AudioCaptureSessionFactory.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneAudio/capture/MicrophoneCaptureSession.h"
#include "BelvaneAudio/capture/SystemAudioCaptureSession.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

namespace belvane::test {
namespace {

// Runs the task and returns the kind of the capture error it throws. If a session is made after
// all, the test is marked failed and a kind the caller does not expect is returned. Other
// exceptions pass through.
CaptureError::Kind refusal(QCoro::Task<std::shared_ptr<AudioCaptureSession>> task)
{
    try {
        runTask(std::move(task));
    } catch (const CaptureError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "a session was made";
    return CaptureError::Kind::permissionDenied;
}

const AudioInputDevice kMicrophone(7, QStringLiteral("Mikrofon"), std::nullopt, true, true, false, false, 1, 48000.0);

class AudioCaptureSessionFactoryTest : public testing::Test {
protected:
    // The folder is named after the running test, so tests of this fixture do not share one.
    AppDirectories directories{scratchDirectory(QString::fromLatin1(
        testing::UnitTest::GetInstance()->current_test_info()->name()))};
};

TEST_F(AudioCaptureSessionFactoryTest, AFileCannotBeRecordedWhateverItsUrl)
{
    AudioCaptureSessionFactory factory(directories, nullptr);
    for (const QUrl& url : {QUrl::fromLocalFile(QStringLiteral("/tmp/a.wav")), QUrl()})
        EXPECT_EQ(refusal(factory.makeSession(AudioSource::file(url), 900.0)), CaptureError::Kind::invalidAudioFormat)
            << url.toString().toStdString();
}

// Each call makes a new session with its own file; the maximum reaches it
// as given and the session limits it.
TEST_F(AudioCaptureSessionFactoryTest, SystemAudioGetsAFreshSessionEachTime)
{
    AudioCaptureSessionFactory factory(directories, nullptr);
    const auto first = std::dynamic_pointer_cast<SystemAudioCaptureSession>(
        runTask(factory.makeSession(AudioSource::systemAudio(), 0.5)));
    const auto second = std::dynamic_pointer_cast<SystemAudioCaptureSession>(
        runTask(factory.makeSession(AudioSource::systemAudio(), 901.0)));
    // The casts give null for a session of another type, so this checks the type too and guards
    // the calls below.
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(first->outputURL(), second->outputURL());
    // 0.5 seconds is raised to 1 and 901 is lowered to 900, so the accepted range ends at these
    // two values.
    EXPECT_EQ(first->maximumDuration(), 1.0);
    EXPECT_EQ(second->maximumDuration(), 900.0);
    EXPECT_TRUE(first->source() == AudioSource::systemAudio());
}

TEST_F(AudioCaptureSessionFactoryTest, AnInputDeviceGetsAFreshMicrophoneSessionOfThatDevice)
{
    AudioCaptureSessionFactory factory(directories, nullptr);
    const auto first = std::dynamic_pointer_cast<MicrophoneCaptureSession>(
        runTask(factory.makeSession(AudioSource::inputDevice(kMicrophone), 0.5)));
    const auto second = std::dynamic_pointer_cast<MicrophoneCaptureSession>(
        runTask(factory.makeSession(AudioSource::inputDevice(kMicrophone), 0.5)));
    ASSERT_TRUE(first && second);
    // Both sessions are still held here, so different pointers prove two separate objects.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->source() == AudioSource::inputDevice(kMicrophone));
}

} // namespace
} // namespace belvane::test
