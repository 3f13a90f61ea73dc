// Sleep and the session's end stop a running recording and keep it; without a
// recording or a view model nothing happens; quit requests take the one route.

#include "BelvaneApp/shell/AppDelegate.h"
#include "tests/app/support/EditorViewModelFixture.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace belvane::test {
namespace {

using namespace std::chrono_literals;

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

// A change saves its snapshot 450 ms later; a session that ends sooner must not lose it.
TEST_F(AppDelegateTest, ASessionEndRightAfterAnEditWritesTheWaitingSnapshotBeforeQuitting)
{
    seedProject(document(60.0), 30.0);
    delegate.setModel(&vm());
    bool quit = false;
    delegate.setBeforeQuit([&] {
        EXPECT_EQ(recovery->saveCalls().size(), 1U) << "the snapshot is written before the program ends";
        quit = true;
    });
    vm().nudgeSelection(1, KeyboardStep::normal);
    const TimeSelection nudged = *vm().selection();
    ASSERT_NE(nudged, selection(0.0, 30.0, 60.0));
    scheduler->advance(300ms);
    ASSERT_TRUE(recovery->saveCalls().empty());

    delegate.handleSessionEnd();
    settle();
    ASSERT_EQ(recovery->saveCalls().size(), 1U);
    EXPECT_EQ(recovery->saveCalls()[0].selection, nudged);
    EXPECT_TRUE(quit);
    scheduler->advance(1s);
    EXPECT_EQ(recovery->saveCalls().size(), 1U) << "the debounced write was replaced, not repeated";
}

// The user's own stop is still writing the take when the session ends: the
// program waits for it, and for the snapshot of the adopted take.
TEST_F(AppDelegateTest, ASessionEndDuringAStopWaitsForItAndItsSnapshot)
{
    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    const auto session = startRecording(AudioSource::inputDevice(microphoneDevice()));
    ASSERT_NE(session, nullptr);
    delegate.setModel(&vm());
    bool quit = false;
    delegate.setBeforeQuit([&] { quit = true; });
    session->stopGate().hold();
    const auto stopped = runTracked(vm().stopRecording());
    ASSERT_TRUE(vm().recordingState().is<RecordingState::Stopping>());

    delegate.handleSessionEnd();
    settle();
    EXPECT_FALSE(quit) << "the stop still runs";

    session->stopGate().release();
    settle();
    EXPECT_TRUE(*stopped);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(vm().document().has_value()) << "the take became the document";
    ASSERT_FALSE(recovery->saveCalls().empty()) << "without waiting for the delay";
    EXPECT_EQ(recovery->saveCalls().back().displayName, vm().document()->displayName());
}

TEST_F(AppDelegateTest, ASessionEndWithNothingWaitingQuitsAtOnce)
{
    seedProject(document(60.0), 30.0);
    delegate.setModel(&vm());
    bool quit = false;
    delegate.setBeforeQuit([&] { quit = true; });
    delegate.handleSessionEnd();
    EXPECT_TRUE(quit);
    EXPECT_TRUE(recovery->saveCalls().empty());
}

} // namespace
} // namespace belvane::test
