// Sleep and the session's end stop a running recording and keep it; without a
// recording or a view model nothing happens; quit requests take the one route.

#include "BelvaneApp/shell/AppDelegate.h"
#include "tests/app/support/EditorViewModelFixture.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace belvane::test {
namespace {

class AppDelegateTest : public EditorViewModelFixture {
protected:
    // No bus: the entry points are driven directly.
    AppDelegate delegate {QDBusConnection(QStringLiteral("none"))};
};

TEST_F(AppDelegateTest, SleepDuringARecordingStopsItKeepsTheTakeAndSaysWhy)
{
    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    startRecording(AudioSource::inputDevice(microphoneDevice()));
    ASSERT_TRUE(vm().recordingState().is<RecordingState::Recording>());
    delegate.setModel(&vm());

    delegate.handlePrepareForSleep(true);
    settle();
    EXPECT_TRUE(vm().recordingState().is<RecordingState::Completed>());
    EXPECT_TRUE(vm().document().has_value()) << "the take became the document";
    ASSERT_TRUE(vm().alert().has_value());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aufnahme beendet"));
    EXPECT_EQ(vm().alert()->message, AppDelegate::sleepMessage());
}

TEST_F(AppDelegateTest, SleepWithoutARecordingOrWithoutAModelDoesNothing)
{
    delegate.handlePrepareForSleep(true);
    delegate.setModel(&vm());
    delegate.handlePrepareForSleep(true);
    delegate.handlePrepareForSleep(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm().alert().has_value());
    EXPECT_TRUE(vm().recordingState().is<RecordingState::Idle>());
}

TEST_F(AppDelegateTest, QuitAsksTheReviewFirst)
{
    int asked = 0;
    delegate.setTerminationReply([&] {
        ++asked;
        return false;
    });
    int prepared = 0;
    delegate.setBeforeQuit([&] { ++prepared; });
    delegate.requestQuit();
    EXPECT_EQ(asked, 1) << "a review that takes over keeps the program running";
    EXPECT_EQ(prepared, 0);
}

TEST_F(AppDelegateTest, TheWindowsAreReleasedBeforeQtIsAskedToQuit)
{
    bool released = false;
    delegate.setTerminationReply([] { return true; });
    // Qt's quit closes every window first; by then the bypass must be in place.
    delegate.setBeforeQuit([&] { released = true; });
    delegate.requestQuit();
    EXPECT_TRUE(released);
}

} // namespace
} // namespace belvane::test
