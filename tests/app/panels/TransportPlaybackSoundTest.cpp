// The transport on the real preview player (private sound server): play the
// selection, pause, jump to its start and play again, several times; each
// time the playhead and the read-out follow the sound for seconds on end.
#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/panels/TransportView.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "tests/app/support/EditorViewModelTestAccess.h"
#include "tests/app/support/FakeShellServices.h"
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/app/viewmodel/RealServicesViewModel.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/PlayheadReadings.h"
#include "tests/support/RunTask.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>


#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Stores the task's result where a polling wait can see it. An empty optional means the task is
// still running, so an answer of false stays distinct from no answer yet. The task is taken by
// value and moved into the co_await; the pointer must stay valid until the coroutine ends.
QCoro::Task<> keepAnswer(QCoro::Task<bool> task, std::optional<bool>* answer)
{
    *answer = co_await std::move(task);
}

TEST(TransportPlaybackSoundTest, AfterPauseJumpAndPlayTheReadOutFollowsTheSound)
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    test::useFixedViewLook();
    const QString path = test::audioFixture({.signal = test::FixtureSignal::sine,
                                             .container = test::FixtureContainer::wav,
                                             .seconds = 80.0});
    ASSERT_FALSE(path.isEmpty());
    const QString base = test::scratchDirectory(QStringLiteral("transport-playback-sound"));
    const AppDirectories directories(base + QStringLiteral("/Belvane"));
    EditorEnvironment environment;
    environment.fileRevealer = std::make_shared<test::FakeFileRevealer>();
    auto player = std::make_shared<SelectionPreviewPlayer>();
    auto vm = test::makeRealServicesViewModel(base, directories, player, std::move(environment));

    const QUrl url = QUrl::fromLocalFile(path);
    std::optional<bool> opened;
    QCoro::Task<> opening =
        keepAnswer(EditorViewModelTestAccess::openFile(*vm, url), &opened);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(*opened);
    // Play and jump are disabled while an analysis runs, so the clicks below need it finished
    // first.
    ASSERT_TRUE(waitUntil([&] { return !vm->analysis().isAnalyzing(); }, 10s));
    // Twenty seconds of a sound that is 80 seconds long: a round plays from 55 for about 4.5
    // seconds and so stays well short of the end at 75.
    const TimeSelection selection(55.0, 75.0, vm->project().document()->duration());
    vm->applySelection(selection, QStringLiteral("Auswahl ändern"), false);

    TransportView transport(vm.get());
    transport.resize(700, transport.sizeHint().height());
    transport.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&transport));
    auto* play = transport.findChild<QPushButton*>(QStringLiteral("transport.play"));
    auto* jump = transport.findChild<QToolButton*>(QStringLiteral("transport.selection-start"));
    auto* readout = transport.findChild<QLabel*>(QStringLiteral("transport.playhead"));
    ASSERT_TRUE(play && jump && readout);

    QTest::mouseClick(play, Qt::LeftButton);
    // Past 57 the playhead is at least two seconds from the selection start, so the first jump has
    // a distance to cover.
    ASSERT_TRUE(waitUntil([&] { return vm->preview().playhead() > 57.0; }, 10s)) << "the first play";
    // Each round starts with the sound running, so its first click pauses and its second resumes.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return vm->preview().isPlaybackPaused(); }, 5s));
        QTest::mouseClick(jump, Qt::LeftButton);
        // The condition never holds, so this only runs the event loop for 200 ms. A position
        // reported late by the paused player would then show as a playhead other than 55.0.
        test::waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(vm->preview().playhead(), 55.0);
        EXPECT_EQ(readout->text(), QStringLiteral("00:55.00"));
        QTest::mouseClick(play, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return vm->preview().isPlaying(); }, 5s));
        const test::PlayheadReadings readings = test::readPlayhead(
            [&] {
                // Compared within each reading, so the label must match the model all along and
                // not just at the end.
                EXPECT_EQ(readout->text(), formatTime(vm->preview().playhead(), true));
                return vm->preview().playhead();
            },
            4500ms);
        test::expectKeepsPace(readings, 55.0);
        // Still playing is also what the next round's pause click relies on.
        ASSERT_TRUE(vm->preview().isPlaying());
    }
    test::runTask(vm->preview().stopPreview());
    vm.reset();
    // The test's own shared pointer keeps the player alive after the view model is gone, so it can
    // be stopped last.
    test::runTask(player->stop());
}

} // namespace
} // namespace belvane
