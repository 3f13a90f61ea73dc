// Quitting and closing: the review answers for every state, closing the
// project, preparing the export that comes first, and the bounded waits.
#include "tests/app/support/EditorViewModelFixture.h"

#include <functional>
#include <stdexcept>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

// Drives closing and export preparation on a clock the tests move by hand. A test starts the
// coroutine with run, which hands back a pointer to an optional answer, advances the scheduler and
// looks again: an empty optional means still waiting, false means given up, true means done. The
// waits look again every 20 ms and end after 30 s, so 29980 ms and then 20 ms stand on both sides
// of the limit. This first coroutine puts the recording wait inside a task that a test can cancel.
QCoro::Task<> settleInside(EditorViewModel& vm, std::shared_ptr<std::optional<bool>> answer)
{
    QCoro::Task<bool> waiting = Access::waitForRecordingToSettle(vm);
    *answer = co_await std::move(waiting);
}

// Holds the project and the alert texts that several tests share.
class EditorViewModelLifecycleTest : public EditorViewModelFixture {
protected:
    void seedSong() { seedProject(song, 20.0); }
    AudioSource mic() const { return AudioSource::inputDevice(microphoneDevice()); }
    // With no alert, ASSERT_TRUE returns from this helper before the empty optional is read; the
    // calling test still goes on.
    void expectAlert(const QString& title, const QString& message)
    {
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, title);
        EXPECT_EQ(vm().alert()->message, message);
    }
    void expectSettleTimeout()
    {
        expectAlert(QStringLiteral("Aufnahme wird noch beendet"),
                    QStringLiteral("Die Audioquelle hat das Beenden nicht rechtzeitig bestätigt. Das Fenster bleibt "
                                   "geöffnet, damit kein Material verloren geht."));
    }
    // Fits a recording that ended without becoming the document, whether its start was given up or
    // its stop threw.
    void expectNotAdopted()
    {
        expectAlert(QStringLiteral("Aufnahme konnte nicht verwendet werden"),
                    QStringLiteral("Die neue Aufnahme wurde nicht erfolgreich übernommen. Das Fenster bleibt geöffnet, "
                                   "damit nichts verloren geht."));
    }

    const AudioDocument song = document(60.0);
    const QUrl destination = QUrl::fromLocalFile(QStringLiteral("/export/Song.m4r"));
};

TEST_F(EditorViewModelLifecycleTest, ReviewAnswersForEveryState)
{
    const struct {
        const char* name;
        std::function<void()> setUp;
        bool unsavedWork;
        bool terminationReview;
        bool closeReview;
    } rows[] = {
        {"nothing", [] {}, false, false, false},
        {"clean document", [this] { seedSong(); }, false, false, true},
        {"unexported changes", [this] { seedSong(); markChanged(); }, true, true, true},
        {"recording", [this] { Access::setRecordingState(vm(), recordingState()); }, true, true, true},
        {"exporting", [this] { Access::setExporting(vm(), true); }, true, true, true},
        {"importing", [this] { Access::setImporting(vm(), true); }, false, true, true},
        {"analysing", [this] { Access::setAnalyzing(vm(), true); }, false, true, true},
        {"playing", [this] { Access::setPlaying(vm(), true); }, false, false, true},
        {"paused", [this] { Access::setPlaybackPaused(vm(), true); }, false, false, true},
        {"waiting action", [this] {
             Access::setPendingProjectAction(vm(), PendingProjectAction{PendingProjectAction::ClearProject{}});
         }, false, true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        makeViewModel();
        row.setUp();
        EXPECT_EQ(vm().hasUnsavedWork(), row.unsavedWork);
        EXPECT_EQ(vm().needsQuitReview(), row.terminationReview);
        EXPECT_EQ(vm().needsCloseReview(), row.closeReview);
    }
}

TEST_F(EditorViewModelLifecycleTest, ClosingDuringARecordingGivesItUpAndEmptiesTheProject)
{
    const auto session = startRecording(AudioSource::systemAudio());
    ASSERT_TRUE(session);
    Access::setPendingProjectAction(vm(), PendingProjectAction{PendingProjectAction::ClearProject{}});
    const auto closed = run(vm().closeProjectForLifecycle());
    EXPECT_FALSE(vm().pendingProjectAction());
    scheduler->advance(20ms);
    EXPECT_EQ(*closed, std::optional<bool>(true));
    EXPECT_EQ(session->cancelCalls(), 1);
    EXPECT_EQ(session->stopCalls(), 0);
    EXPECT_FALSE(vm().project().document());
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());
    EXPECT_EQ(recovery->clearCalls(), 1);
}

TEST_F(EditorViewModelLifecycleTest, ClosingDuringAnExportCancelsItFirst)
{
    seedSong();
    markChanged();
    exporter->exportGate().hold();
    ASSERT_TRUE(vm().exports().startExport(destination, ExportFileType::ringtone));
    settle();
    const auto closed = run(vm().closeProjectForLifecycle());
    scheduler->advance(20ms);
    EXPECT_EQ(*closed, std::optional<bool>(true));
    EXPECT_EQ(exporter->cancelledExports(), 1);
    EXPECT_FALSE(vm().project().document());
    EXPECT_FALSE(vm().exports().isExporting());
    EXPECT_FALSE(vm().alert());
}

TEST_F(EditorViewModelLifecycleTest, ClosingFailsWhenTheExportDoesNotEndOrTheDiscardFails)
{
    seedSong();
    Access::setExporting(vm(), true);
    const auto waiting = run(vm().closeProjectForLifecycle());
    scheduler->advance(29980ms);
    EXPECT_FALSE(*waiting);
    scheduler->advance(20ms);
    EXPECT_EQ(*waiting, std::optional<bool>(false));
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Export wird noch beendet"));
    EXPECT_TRUE(vm().project().document());

    Access::setExporting(vm(), false);
    recovery->clearResults().pushError(StoreBroken());
    EXPECT_EQ(*run(vm().closeProjectForLifecycle()), std::optional<bool>(false));
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Projekt konnte nicht verworfen werden"));
    EXPECT_TRUE(vm().project().document());
}

// Closing and preparing an export share the same limit and the same alert. The recovery store
// stays uncleared, so running out of time discards nothing.
TEST_F(EditorViewModelLifecycleTest, ARecordingThatDoesNotSettleKeepsTheWindowOpen)
{
    const struct {
        const char* name;
        bool closes;
    } rows[] = {{"close", true}, {"export", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        makeViewModel();
        // Closing ends the session through cancel and preparing through stop, so both gates are
        // held. This has to be set before the recording starts, when the session is made.
        captureFactory->setConfigure([](FakeAudioCaptureSession& session) {
            session.stopGate().hold();
            session.cancelGate().hold();
        });
        ASSERT_TRUE(startRecording(AudioSource::systemAudio()));
        const auto answer = run(row.closes ? vm().closeProjectForLifecycle() : vm().prepareLifecycleExport());
        // That is 1499 pauses of 20 ms; the next one reaches 30 s and ends the wait.
        scheduler->advance(29980ms);
        EXPECT_FALSE(*answer);
        EXPECT_FALSE(vm().alert());
        scheduler->advance(20ms);
        EXPECT_EQ(*answer, std::optional<bool>(false));
        expectSettleTimeout();
        EXPECT_EQ(recovery->clearCalls(), 0);
        // Lets the held calls finish before the next row destroys the view model.
        for (const auto& session : captureFactory->sessions()) {
            session->stopGate().release();
            session->cancelGate().release();
        }
        settle();
    }
}

TEST_F(EditorViewModelLifecycleTest, ACancelledSettleWaitStillPausesAndWatches)
{
    EXPECT_EQ(*run(Access::waitForRecordingToSettle(vm())), std::optional<bool>(true));
    const auto session = startRecording(AudioSource::systemAudio());
    ASSERT_TRUE(session);
    auto answer = std::make_shared<std::optional<bool>>();
    auto waiter = spawn([this, answer](std::stop_token) { return settleInside(vm(), answer); });
    settle();
    waiter->cancel();
    scheduler->advance(10s);
    EXPECT_FALSE(*answer) << "a cancel does not end the wait";
    run(vm().recording().cancelRecording());
    EXPECT_FALSE(*answer) << "the pause holds";
    scheduler->advance(20ms);
    EXPECT_EQ(*answer, std::optional<bool>(true));
    for (const auto pause : scheduler->requestedSleeps())
        EXPECT_EQ(pause, 20ms);
}

TEST_F(EditorViewModelLifecycleTest, PreparingStopsARunningRecordingAndExportsWhatItRecorded)
{
    const auto session = startRecording(AudioSource::systemAudio());
    ASSERT_TRUE(session);
    const auto prepared = run(vm().prepareLifecycleExport());
    scheduler->advance(20ms);
    EXPECT_EQ(*prepared, std::optional<bool>(true));
    EXPECT_EQ(session->stopCalls(), 1);
    EXPECT_EQ(session->cancelCalls(), 0);
    ASSERT_TRUE(vm().project().document());
    EXPECT_TRUE(vm().project().document()->isTemporaryRecording());
    EXPECT_TRUE(vm().project().selection());
    EXPECT_FALSE(vm().alert());
    EXPECT_TRUE(vm().hasUnsavedWork());

    const auto exported = run(vm().exports().exportForLifecycle(destination, ExportFileType::ringtone));
    scheduler->advance(20ms);
    EXPECT_EQ(*exported, std::optional<bool>(true));
    EXPECT_FALSE(vm().hasUnsavedWork());
    EXPECT_EQ(*run(vm().closeProjectForLifecycle()), std::optional<bool>(true));
    EXPECT_FALSE(vm().project().document());
    EXPECT_FALSE(vm().needsCloseReview());
}

TEST_F(EditorViewModelLifecycleTest, PreparingWhileAskingForPermissionGivesTheStartUp)
{
    permissions->setState(PermissionKind::microphone, PermissionState::notDetermined);
    permissions->requestGate().hold();
    vm().recording().startRecording(mic());
    settle();
    ASSERT_TRUE(vm().recording().recordingState().isActive());
    const auto prepared = run(vm().prepareLifecycleExport());
    permissions->requestGate().release();
    settle();
    scheduler->advance(20ms);
    EXPECT_EQ(*prepared, std::optional<bool>(false));
    expectNotAdopted();
    EXPECT_TRUE(captureFactory->sessions().empty());
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());
}

TEST_F(EditorViewModelLifecycleTest, PreparingAfterAFailedStopSaysTheRecordingWasNotUsed)
{
    seedSong();
    captureFactory->setConfigure(
        [](FakeAudioCaptureSession& session) { session.stopResults().pushError(std::runtime_error("weg")); });
    ASSERT_TRUE(startRecording(AudioSource::systemAudio()));
    const auto prepared = run(vm().prepareLifecycleExport());
    scheduler->advance(20ms);
    EXPECT_EQ(*prepared, std::optional<bool>(false));
    expectNotAdopted();
    EXPECT_EQ(vm().project().document(), song);
}

TEST_F(EditorViewModelLifecycleTest, PreparingEndsTheOtherWorkAndNeedsSomethingToExport)
{
    Access::setImporting(vm(), true);
    EXPECT_EQ(*run(vm().prepareLifecycleExport()), std::optional<bool>(false));
    EXPECT_FALSE(vm().isImporting());
    expectAlert(QStringLiteral("Nichts zu exportieren"),
                QStringLiteral("Die Aufnahme wurde noch nicht gestartet oder enthält kein verwendbares Audio."));

    seedSong();
    markChanged();
    vm().setAlert(std::nullopt);
    Access::setAnalyzing(vm(), true);
    EXPECT_EQ(*run(vm().prepareLifecycleExport()), std::optional<bool>(true));
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_FALSE(vm().analysis().analysisErrorMessage());
    EXPECT_FALSE(vm().alert());
}

} // namespace
} // namespace belvane::test
