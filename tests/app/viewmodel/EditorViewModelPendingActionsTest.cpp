// The unsaved-changes dialog's export, discard and cancel choices, and the
// parked action each of them carries out or drops.
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ParkedAction.h"
#include "tests/support/RowNames.h"

#include <stdexcept>

namespace belvane::test {
namespace {

// Puts each kind of parked action through each choice of the dialog. park seeds a changed project
// and makes the request, the test takes a choice, and expectRan and expectNothingPending check the
// effect and the cleanup. Discarding runs the action straight away, exporting runs it once a
// destination is given and the export has finished, and cancelling drops it. The single tests
// after them cover a failed discard, a clean project, no parked action and a file refused on
// opening.
struct ParkedCase {
    const char* name;
    Parked action;
};

using test::PrintTo;

class EditorViewModelPendingActionsTest : public EditorViewModelFixture {
protected:
    // An unsaved project on the song with the request waiting behind the dialog.
    void park(Parked action)
    {
        seedProject(song, 20.0);
        markChanged();
        requestParked(vm(), action, other);
        settle();
        ASSERT_TRUE(vm().pendingProjectAction());
        ASSERT_TRUE(vm().showsPendingProjectDialog());
    }
    // What the parked action leaves once it ran.
    void expectRan(Parked action)
    {
        switch (action) {
        case Parked::replaceFile:
            ASSERT_TRUE(vm().project().document());
            EXPECT_EQ(vm().project().document()->url(), other);
            break;
        case Parked::startRecording:
            EXPECT_EQ(captureFactory->sessions().size(), 1U);
            EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
            break;
        case Parked::clearProject:
            EXPECT_FALSE(vm().project().document());
            break;
        }
    }
    void expectNothingPending()
    {
        EXPECT_FALSE(vm().pendingProjectAction());
        EXPECT_FALSE(vm().showsPendingProjectDialog());
        EXPECT_FALSE(vm().exports().showsPendingProjectExportPanel());
        EXPECT_FALSE(vm().exports().continuesPendingActionAfterExport());
    }

    const AudioDocument song = document(60.0);
    const QUrl other = QUrl::fromLocalFile(QStringLiteral("/music/other.wav"));
    const QUrl destination = QUrl::fromLocalFile(QStringLiteral("/export/Song.m4r"));
};

// Adds the parameter for the tests that run once per action; the single tests use the base class
// directly.
class ParkedActionTest : public EditorViewModelPendingActionsTest, public testing::WithParamInterface<ParkedCase> {};

TEST_P(ParkedActionTest, DiscardRunsTheAction)
{
    park(GetParam().action);
    vm().discardChangesForPendingAction();
    EXPECT_FALSE(vm().showsPendingProjectDialog());
    settle();
    expectNothingPending();
    expectRan(GetParam().action);
    if (GetParam().action == Parked::startRecording) {
        EXPECT_FALSE(vm().project().document()) << "the recording starts on an empty project";
    }
}

TEST_P(ParkedActionTest, ExportRunsTheActionOnlyAfterTheExport)
{
    park(GetParam().action);
    exporter->exportGate().hold();
    vm().exportBeforePendingAction();
    EXPECT_FALSE(vm().showsPendingProjectDialog());
    EXPECT_TRUE(vm().exports().showsPendingProjectExportPanel());
    EXPECT_TRUE(vm().exports().continuesPendingActionAfterExport());
    settle();
    EXPECT_TRUE(exporter->exportCalls().empty()) << "the window asks for the destination first";

    ASSERT_TRUE(vm().exports().exportPendingProjectThenContinue(destination, ExportFileType::ringtone));
    settle();
    EXPECT_TRUE(vm().pendingProjectAction()) << "still waiting for the export";
    exporter->exportGate().release();
    settle();
    expectNothingPending();
    expectRan(GetParam().action);
    if (GetParam().action == Parked::startRecording) {
        EXPECT_EQ(vm().project().document(), song) << "the exported project stays until the recording replaces it";
    }
}

TEST_P(ParkedActionTest, CancelDropsTheActionAndKeepsTheProject)
{
    park(GetParam().action);
    SignalCount announced(&vm(), &EditorViewModel::pendingProjectActionChanged);
    vm().clearPendingProjectAction();
    expectNothingPending();
    EXPECT_EQ(announced.value(), 1);
    settle();
    EXPECT_EQ(vm().project().document(), song);
    EXPECT_TRUE(captureFactory->sessions().empty());
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Actions, ParkedActionTest,
                         testing::Values(ParkedCase{"replaceFile", Parked::replaceFile},
                                         ParkedCase{"startRecording", Parked::startRecording},
                                         ParkedCase{"clearProject", Parked::clearProject}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorViewModelPendingActionsTest, AFailedDiscardStartsNoRecording)
{
    park(Parked::startRecording);
    recovery->clearResults().pushError(StoreBroken());
    vm().discardChangesForPendingAction();
    settle();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Projekt konnte nicht verworfen werden"));
    EXPECT_TRUE(captureFactory->sessions().empty());
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Idle>());
    EXPECT_EQ(vm().project().document(), song);
    expectNothingPending();
}

TEST_F(EditorViewModelPendingActionsTest, ExportOnACleanProjectRunsTheActionWithoutAPanel)
{
    seedProject(song, 20.0);
    Access::setPendingProjectAction(vm(), PendingProjectAction{PendingProjectAction::ClearProject{}});
    vm().setShowsPendingProjectDialog(true);
    SignalCount panel(&vm().exports(), &ExportModel::showsPendingProjectExportPanelChanged);
    vm().exportBeforePendingAction();
    settle();
    EXPECT_EQ(panel.value(), 0);
    EXPECT_TRUE(exporter->exportCalls().empty());
    EXPECT_FALSE(vm().project().document());
    expectNothingPending();
}

TEST_F(EditorViewModelPendingActionsTest, ChoicesWithoutAWaitingActionDoNothing)
{
    seedProject(song, 20.0);
    markChanged();
    vm().exportBeforePendingAction();
    EXPECT_FALSE(vm().exports().showsPendingProjectExportPanel());
    EXPECT_FALSE(vm().exports().continuesPendingActionAfterExport());
    run(Access::performPendingProjectAction(vm(), true));
    EXPECT_EQ(vm().project().document(), song);
    EXPECT_EQ(recovery->clearCalls(), 0);
}

TEST_F(EditorViewModelPendingActionsTest, AParkedFileGoesThroughTheWholeOpen)
{
    park(Parked::replaceFile);
    Access::setImporting(vm(), true);
    vm().discardChangesForPendingAction();
    settle();
    ASSERT_TRUE(vm().alert()) << "the open's own availability test refuses";
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aktion gerade nicht möglich"));
    EXPECT_TRUE(importer->inspectCalls().empty());
}

} // namespace
} // namespace belvane::test
