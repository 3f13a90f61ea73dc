// Sleep and the session's end stop a running recording and keep it; without a
// recording or a view model nothing happens; quit requests take the one route.

#include "BelvaneApp/shell/SessionGuard.h"
#include "tests/app/support/EditorViewModelFixture.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace belvane::test {
namespace {

using namespace std::chrono_literals;

class SessionGuardTest : public EditorViewModelFixture {
protected:
    // No bus: the entry points are driven directly.
    SessionGuard sessionGuard {QDBusConnection(QStringLiteral("none"))};
};

TEST_F(SessionGuardTest, SleepDuringARecordingStopsItKeepsTheTakeAndSaysWhy)
{
    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    startRecording(AudioSource::inputDevice(microphoneDevice()));
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    sessionGuard.setModel(&vm());

    sessionGuard.handlePrepareForSleep(true);
    settle();
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Completed>());
    EXPECT_TRUE(vm().project().document().has_value()) << "the take became the document";
    ASSERT_TRUE(vm().alert().has_value());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aufnahme beendet"));
    EXPECT_EQ(vm().alert()->message, SessionGuard::sleepMessage());
}

TEST_F(SessionGuardTest, SleepWithoutARecordingOrWithoutAModelDoesNothing)
{
    sessionGuard.handlePrepareForSleep(true);
    sessionGuard.setModel(&vm());
    sessionGuard.handlePrepareForSleep(true);
    sessionGuard.handlePrepareForSleep(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm().alert().has_value());
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Idle>());
}

TEST_F(SessionGuardTest, QuitAsksTheReviewFirst)
{
    int asked = 0;
    sessionGuard.setQuitReply([&] {
        ++asked;
        return false;
    });
    int prepared = 0;
    sessionGuard.setBeforeQuit([&] { ++prepared; });
    sessionGuard.requestQuit();
    EXPECT_EQ(asked, 1) << "a review that takes over keeps the program running";
    EXPECT_EQ(prepared, 0);
}

TEST_F(SessionGuardTest, TheWindowsAreReleasedBeforeQtIsAskedToQuit)
{
    bool released = false;
    sessionGuard.setQuitReply([] { return true; });
    // Qt's quit closes every window first; by then the bypass must be in place.
    sessionGuard.setBeforeQuit([&] { released = true; });
    sessionGuard.requestQuit();
    EXPECT_TRUE(released);
}

// A change saves its snapshot 450 ms later; a session that ends sooner must not lose it.
TEST_F(SessionGuardTest, ASessionEndRightAfterAnEditWritesTheWaitingSnapshotBeforeQuitting)
{
    seedProject(document(60.0), 30.0);
    sessionGuard.setModel(&vm());
    bool quit = false;
    sessionGuard.setBeforeQuit([&] {
        EXPECT_EQ(recovery->saveCalls().size(), 1U) << "the snapshot is written before the program ends";
        quit = true;
    });
    vm().nudgeSelection(1, KeyboardStep::normal);
    const TimeSelection nudged = *vm().project().selection();
    ASSERT_NE(nudged, selection(0.0, 30.0, 60.0));
    scheduler->advance(300ms);
    ASSERT_TRUE(recovery->saveCalls().empty());

    sessionGuard.handleSessionEnd();
    settle();
    ASSERT_EQ(recovery->saveCalls().size(), 1U);
    EXPECT_EQ(recovery->saveCalls()[0].selection, nudged);
    EXPECT_TRUE(quit);
    scheduler->advance(1s);
    EXPECT_EQ(recovery->saveCalls().size(), 1U) << "the debounced write was replaced, not repeated";
}

// The user's own stop is still writing the take when the session ends: the
// program waits for it, and for the snapshot of the adopted take.
TEST_F(SessionGuardTest, ASessionEndDuringAStopWaitsForItAndItsSnapshot)
{
    permissions->setState(PermissionKind::microphone, PermissionState::granted);
    const auto session = startRecording(AudioSource::inputDevice(microphoneDevice()));
    ASSERT_NE(session, nullptr);
    sessionGuard.setModel(&vm());
    bool quit = false;
    sessionGuard.setBeforeQuit([&] { quit = true; });
    session->stopGate().hold();
    const auto stopped = runTracked(vm().recording().stopRecording());
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Stopping>());

    sessionGuard.handleSessionEnd();
    settle();
    EXPECT_FALSE(quit) << "the stop still runs";

    session->stopGate().release();
    settle();
    EXPECT_TRUE(*stopped);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(vm().project().document().has_value()) << "the take became the document";
    ASSERT_FALSE(recovery->saveCalls().empty()) << "without waiting for the delay";
    EXPECT_EQ(recovery->saveCalls().back().displayName, vm().project().document()->displayName());
}

TEST_F(SessionGuardTest, ASessionEndWithNothingWaitingQuitsAtOnce)
{
    seedProject(document(60.0), 30.0);
    sessionGuard.setModel(&vm());
    bool quit = false;
    sessionGuard.setBeforeQuit([&] { quit = true; });
    sessionGuard.handleSessionEnd();
    EXPECT_TRUE(quit);
    EXPECT_TRUE(recovery->saveCalls().empty());
}

} // namespace
} // namespace belvane::test
