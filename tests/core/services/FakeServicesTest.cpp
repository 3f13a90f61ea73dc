/*
 * Runs the service fakes through their coroutine calls, mostly by blocking in runTask. Where a
 * call must be seen half done, a gate is held first, the call is started through capture or
 * captureVoid, and waitUntil watches for it to reach the gate. Results pushed to a fake are used
 * up in order, and each call is recorded for later checks. The tests also cover cancellation,
 * destruction during a wait, and streams that end.
 */
#include "BelvaneCore/concurrency/Cancelled.h"
#include "tests/support/RunTask.h"
#include "tests/support/fakes/FakeAudioCaptureSessionFactory.h"
#include "tests/support/fakes/FakeAudioDeviceProvider.h"
#include "tests/support/fakes/FakeAudioExporter.h"
#include "tests/support/fakes/FakeAudioImporter.h"
#include "tests/support/fakes/FakeAudioPreviewer.h"
#include "tests/support/fakes/FakePermissionProvider.h"
#include "tests/support/fakes/FakeProjectRecovery.h"

#include <gtest/gtest.h>

#include <stdexcept>

// The service fakes are the view model's test kit; these tests pin the
// behaviour its tests will rely on: scripts, gates, call records and streams.
namespace belvane {
namespace {

using test::runTask;
using test::waitUntil;

const QString kSongPath = QStringLiteral("/music/song.mp3");
const QUrl kSong = QUrl::fromLocalFile(kSongPath);

// A type of its own, so that EXPECT_THROW can tell the scripted error from one a fake raises
// itself.
struct Broken : std::runtime_error {
    Broken()
        : std::runtime_error("broken")
    {
    }
};

// Runs the task to its end in the background and keeps what it gave.
template <typename T>
struct Outcome {
    // Stays empty when the task throws; error is set instead. Both are meaningful only once done
    // is true.
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

// The outcome is written through a pointer after the caller has moved on, so it must outlive the
// task.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, Outcome<T>* outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        // Kept instead of rethrown, because nobody awaits this coroutine and the test wants to
        // look at the error later.
        outcome->error = std::current_exception();
    }
    // Set last and on both paths, so a waiter that sees done can read the value or the error.
    outcome->done = true;
}

// A task without a result has nothing to store, so true marks success. Awaiting void can't feed
// emplace, hence the separate function.
QCoro::Task<> captureVoid(QCoro::Task<> task, Outcome<bool>* outcome)
{
    try {
        co_await std::move(task);
        outcome->value = true;
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

TEST(FakeServicesTest, ImporterAnswersScriptedDocumentsThenErrorsThenItsFallback)
{
    test::FakeAudioImporter importer;
    const AudioDocument scripted = test::FakeAudioImporter::documentFor(kSong, 12.0);
    // The script is used from the front: the first call gets the document, the second the error,
    // and the third finds the script empty and gets a 60 s document made from its path.
    importer.inspectResults().push(scripted);
    importer.inspectResults().pushError(Broken());

    EXPECT_EQ(runTask(importer.inspect(kSongPath, {})), scripted);
    EXPECT_THROW(runTask(importer.inspect(kSongPath, {})), Broken);
    const AudioDocument fallback = runTask(importer.inspect(kSongPath, {}));
    EXPECT_EQ(fallback.url(), kSong);
    EXPECT_EQ(fallback.displayName(), QStringLiteral("song.mp3"));
    EXPECT_EQ(fallback.duration(), 60.0);
    // The call that threw counts as well.
    EXPECT_EQ(importer.inspectCalls().size(), 3U);
}

TEST(FakeServicesTest, AHeldGateKeepsTheCallWaitingUntilReleased)
{
    test::FakeAudioImporter importer;
    // Held before the call starts; otherwise the import could finish before the test looks at it.
    importer.inspectGate().hold();
    Outcome<AudioDocument> outcome;
    auto task = capture(importer.inspect(kSongPath, {}), &outcome);

    // Waiting for the gate gives the next check its meaning: done is false because the call is
    // held, not because it hasn't begun.
    ASSERT_TRUE(waitUntil([&] { return importer.inspectGate().waiting() == 1; }));
    EXPECT_FALSE(outcome.done);
    importer.inspectGate().release();
    ASSERT_TRUE(waitUntil([&] { return outcome.done; }));
    EXPECT_TRUE(outcome.value.has_value());
}

TEST(FakeServicesTest, StoppingAnExportHeldAtTheGateEndsItWithCancelled)
{
    test::FakeAudioExporter exporter;
    exporter.exportGate().hold();
    std::stop_source stop;
    Outcome<ExportVerification> outcome;
    auto task = capture(exporter.exportAudio(kSongPath, QStringLiteral("/out/t.m4r"),
                                             TimeSelection(0.0, 30.0, 60.0), ExportConfiguration::standard(),
                                             stop.get_token()),
                        &outcome);
    // The stop must arrive while the export is waiting, which is the case under test, so the test
    // first makes sure it is there.
    ASSERT_TRUE(waitUntil([&] { return exporter.exportGate().waiting() == 1; }));

    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return outcome.done; }));
    // The gate is never released here, so only the stop request can have ended the wait.
    EXPECT_TRUE(isCancellation(outcome.error));
    EXPECT_EQ(exporter.cancelledExports(), 1);
}

TEST(FakeServicesTest, DestroyingAFakeWhileItsGateIsHeldEndsTheWaitWithoutTouchingIt)
{
    // Each of these fakes does more work after its gate; none of it may run
    // once the fake is gone (AddressSanitizer sees it if it does).
    auto recovery = std::make_unique<test::FakeProjectRecovery>();
    // Held by unique_ptr so that the test can destroy the fakes in the middle of their calls.
    auto exporter = std::make_unique<test::FakeAudioExporter>();
    recovery->clearGate().hold();
    exporter->exportGate().hold();
    Outcome<bool> cleared;
    Outcome<ExportVerification> exported;
    auto clearing = captureVoid(recovery->clear(), &cleared);
    auto exporting = capture(exporter->exportAudio(kSongPath, QStringLiteral("/out/t.m4r"),
                                                   TimeSelection(0.0, 30.0, 60.0), ExportConfiguration::standard(), {}),
                             &exported);
    // Both calls must already be suspended, or the resets below would destroy the fakes before the
    // waits under test exist.
    ASSERT_TRUE(waitUntil([&] { return recovery->clearGate().waiting() == 1 && exporter->exportGate().waiting() == 1; }));

    // Neither gate is released and no stop is requested, so the cancellation expected below comes
    // from the destruction alone.
    recovery.reset();
    exporter.reset();
    ASSERT_TRUE(waitUntil([&] { return cleared.done && exported.done; }));
    EXPECT_TRUE(isCancellation(cleared.error));
    EXPECT_TRUE(isCancellation(exported.error));
}

TEST(FakeServicesTest, ExporterReportsWhatTheCallAskedFor)
{
    test::FakeAudioExporter exporter;
    const QString destination = QStringLiteral("/out/t.m4r");
    // The answer is worked out from the arguments: 5 to 25 gives a duration of 20, and the URL is
    // the destination's, not the source's.
    const ExportVerification verification = runTask(exporter.exportAudio(
        kSongPath, destination, TimeSelection(5.0, 25.0, 60.0), ExportConfiguration::standard(), {}));
    EXPECT_EQ(verification.url, QUrl::fromLocalFile(destination));
    EXPECT_EQ(verification.duration, 20.0);
    EXPECT_EQ(verification.bitRate, 256000);
    ASSERT_EQ(exporter.exportCalls().size(), 1U);
    EXPECT_EQ(exporter.exportCalls()[0].sourcePath, kSongPath);
}

TEST(FakeServicesTest, DeviceProviderPublishesToLiveSubscribersOnly)
{
    test::FakeAudioDeviceProvider provider;
    provider.setDevices({ test::FakeAudioDeviceProvider::device(1, QStringLiteral("Eingebaut"), true) });
    EXPECT_EQ(runTask(provider.currentInputDevices()).size(), 1U);

    auto kept = runTask(provider.deviceUpdates());
    {
        // Dropped at the end of this block, before anything is published. Both subscriptions stay
        // counted, but only one is still live.
        auto dropped = runTask(provider.deviceUpdates());
    }
    EXPECT_EQ(provider.subscriptions(), 2);
    EXPECT_EQ(provider.liveSubscribers(), 1);

    // Published before anyone waits in next(), so the kept stream has to hold the list until it is
    // read.
    provider.publish({ test::FakeAudioDeviceProvider::device(2, QStringLiteral("USB")) });
    const auto list = runTask(kept.next());
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 1U);
    EXPECT_EQ(list->front().name, QStringLiteral("USB"));
}

TEST(FakeServicesTest, PermissionRequestStoresItsAnswer)
{
    test::FakePermissionProvider permissions;
    EXPECT_EQ(runTask(permissions.status(PermissionKind::microphone)), PermissionState::notDetermined);
    // Sets only what a request will answer; the status changes once the request is made, and then
    // stays at that answer.
    permissions.setRequestAnswer(PermissionKind::microphone, PermissionState::denied);
    EXPECT_EQ(runTask(permissions.request(PermissionKind::microphone)), PermissionState::denied);
    EXPECT_EQ(runTask(permissions.status(PermissionKind::microphone)), PermissionState::denied);
    runTask(permissions.openSystemSettings(PermissionKind::systemAudio));
    EXPECT_EQ(permissions.settingsCalls(), std::vector<PermissionKind> { PermissionKind::systemAudio });
}

TEST(FakeServicesTest, CaptureSessionStreamsProgressAndEndsItOnStop)
{
    test::FakeAudioCaptureSessionFactory factory;
    // Configured through the factory so that the gate is held before the test gets the session and
    // can call start.
    factory.setConfigure([](test::FakeAudioCaptureSession& session) { session.startGate().hold(); });
    auto made = runTask(factory.makeSession(AudioSource::systemAudio(), 900.0));
    auto session = factory.lastSession();
    // The factory hands out the same object it remembers, so the test can steer through session
    // what the caller sees through made.
    ASSERT_EQ(made, session);
    EXPECT_EQ(session->maximumDuration(), 900.0);

    Outcome<bool> started;
    // Start is held at the gate, so it has to run beside the test; waiting for it with runTask
    // would never return.
    auto starting = captureVoid(made->start({}), &started);
    ASSERT_TRUE(waitUntil([&] { return session->startGate().waiting() == 1; }));
    session->startGate().release();
    ASSERT_TRUE(waitUntil([&] { return started.done; }));
    EXPECT_TRUE(session->isRunning());

    auto progress = made->progress();
    // The stream is taken before sending, and the value waits in it until next() asks. The result
    // confirms that the progress was accepted.
    EXPECT_TRUE(session->sendProgress(CaptureProgress(1.5, 0.3F, {})));
    const auto first = runTask(progress.next());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->elapsed, 1.5);

    const AudioDocument document = runTask(made->stop());
    // A second stop gives the same document again rather than failing or making a new recording.
    EXPECT_EQ(runTask(made->stop()), document);
    EXPECT_TRUE(document.isTemporaryRecording());
    EXPECT_EQ(runTask(progress.next()), std::nullopt);
    // A stream asked for after the stop ends at once, so a late reader doesn't wait forever.
    EXPECT_EQ(runTask(made->progress().next()), std::nullopt);
}

TEST(FakeServicesTest, FactoryRefusesWithAScriptedError)
{
    test::FakeAudioCaptureSessionFactory factory;
    factory.makeResults().pushError(Broken());
    EXPECT_THROW(runTask(factory.makeSession(AudioSource::systemAudio(), 900.0)), Broken);
    // A refused request leaves no session behind but is still recorded as a call.
    EXPECT_EQ(factory.lastSession(), nullptr);
    EXPECT_EQ(factory.makeCalls().size(), 1U);
}

TEST(FakeServicesTest, PreviewerRecordsBothPlayFormsAndFollowsThePosition)
{
    test::FakeAudioPreviewer previewer;
    runTask(previewer.play(kSongPath, TimeSelection(3.0, 13.0, 60.0), false));
    runTask(previewer.play(kSongPath, TimeSelection(4.0, 14.0, 60.0), true, 0.02, 0.05));
    ASSERT_EQ(previewer.playCalls().size(), 2U);
    // The form without fades records nullopt rather than 0, so a test can tell which one was
    // called.
    EXPECT_EQ(previewer.playCalls()[0].fadeInDuration, std::nullopt);
    EXPECT_EQ(previewer.playCalls()[1].fadeOutDuration, 0.05);
    // The position begins at the start of the latest selection, 4.0, moves only by seek here, and
    // is absent after stop.
    EXPECT_EQ(runTask(previewer.currentTime()), 4.0);
    runTask(previewer.seek(8.0));
    EXPECT_EQ(runTask(previewer.currentTime()), 8.0);
    runTask(previewer.stop());
    EXPECT_EQ(runTask(previewer.currentTime()), std::nullopt);
    EXPECT_FALSE(previewer.isPlaying());
}

TEST(FakeServicesTest, RecoveryKeepsTheSnapshotInMemoryAndFailsOnRequest)
{
    test::FakeProjectRecovery recovery;
    EXPECT_EQ(runTask(recovery.load()), std::nullopt);
    // The scripted error comes before anything is stored, so a failed save must leave the memory
    // empty, as the check below shows.
    recovery.saveResults().pushError(Broken());
    EXPECT_THROW(runTask(recovery.save(ProjectSnapshot(1, QByteArray("bm"), std::nullopt, QStringLiteral("a"), 60.0,
                                                          TimeSelection(0.0, 30.0, 60.0),
                                                          ExportConfiguration::standard(), false, std::nullopt,
                                                          QDateTime::currentDateTimeUtc()))),
                 Broken);
    EXPECT_EQ(recovery.stored(), std::nullopt);
    runTask(recovery.cleanOrphanedTemporaryFiles({ QStringLiteral("input-A.caf") }, {}));
    ASSERT_EQ(recovery.cleanCalls().size(), 1U);
    EXPECT_TRUE(recovery.cleanCalls()[0].contains(QStringLiteral("input-A.caf")));
}

} // namespace
} // namespace belvane
