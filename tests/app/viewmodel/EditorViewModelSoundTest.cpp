// The view model on the real importer, analyzer, preview player (on the
// private sound server) and recovery store: open a generated file, analyse
// it, edit the selection, preview it, undo, and find the snapshot on disk.
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "tests/app/support/EditorViewModelTestAccess.h"
#include "BelvaneApp/viewmodel/FileBookmark.h"
#include "BelvaneAudio/media/AudioFileImporter.h"
#include "BelvaneAudio/storage/ProjectRecoveryStore.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "BelvaneCore/json/Json.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"
#include "tests/support/fakes/FakeAudioCaptureSessionFactory.h"
#include "tests/support/fakes/FakeAudioDeviceProvider.h"
#include "tests/support/fakes/FakeAudioExporter.h"
#include "tests/support/fakes/FakePermissionProvider.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Drives one view model through a single ordered scenario in which each stage relies on what the
// previous one left behind. Two small coroutines store a task's completion or its answer in a
// local, so the test body can poll for it with waitUntil. Capture, devices, permissions and export
// are fakes, because nothing here records or exports. The snapshot file is the evidence for both
// saves: it is deleted between the edit and the undo, so finding it again proves a second write.
QCoro::Task<> runOperation(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// The optional stays empty until the task ends, so an open that answered false can be told from
// one still running. If the task throws, the assignment is skipped and the wait sees no answer.
QCoro::Task<> runOpen(QCoro::Task<bool> task, std::optional<bool>* answer)
{
    *answer = co_await std::move(task);
}

ProjectSnapshot readSnapshot(const QString& path)
{
    QFile file(path);
    // EXPECT, because a fatal ASSERT returns void and cannot be used in a function that returns a
    // snapshot.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return json::decode<ProjectSnapshot>(file.readAll());
}

TEST(EditorViewModelSoundTest, OpensAnalysesPreviewsUndoesAndSavesTheSnapshot)
{
    // PulseAudio clients take their server from this variable. Without it the preview would play
    // on the default server, so the test stops before it creates anything.
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    const QString path = test::audioFixture({.signal = test::FixtureSignal::sine,
                                             .container = test::FixtureContainer::wav,
                                             .seconds = 12.0});
    ASSERT_FALSE(path.isEmpty());
    const QString base = test::scratchDirectory(QStringLiteral("view-model-sound"));
    const AppDirectories directories(base + QStringLiteral("/Belvane"));
    const QString snapshotFile = directories.recovery() + QStringLiteral("/current-project.json");

    auto importer = std::make_shared<AudioFileImporter>();
    auto analyzer = std::make_shared<WaveformAnalyzer>(65536, base + QStringLiteral("/Waveforms"));
    auto player = std::make_shared<SelectionPreviewPlayer>();
    auto recovery = std::make_shared<ProjectRecoveryStore>(directories);
    // Declared before the view model, so it is destroyed after it: the project is given only this
    // object's address.
    QUndoStack undoStack;
    auto vm = std::make_unique<EditorViewModel>(
        importer, analyzer, std::make_shared<test::FakeAudioDeviceProvider>(), std::make_shared<test::FakePermissionProvider>(),
        std::make_shared<test::FakeAudioCaptureSessionFactory>(), player, std::make_shared<test::FakeAudioExporter>(),
        recovery, QUrl::fromLocalFile(directories.recordings()));
    vm->project().setUndoStack(&undoStack);

    const QUrl url = QUrl::fromLocalFile(path);
    std::optional<bool> opened;
    QCoro::Task<> opening = runOpen(EditorViewModelTestAccess::openFile(*vm, url), &opened);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(*opened) << (vm->alert() ? vm->alert()->message.toStdString() : std::string());
    EXPECT_NEAR(vm->project().document()->duration(), 12.0, 0.01);
    // The open's answer does not say that the analysis is over, so the envelope is read only after
    // this second wait.
    ASSERT_TRUE(waitUntil([&] { return !vm->analysis().isAnalyzing(); }));
    EXPECT_FALSE(vm->analysis().analysisErrorMessage());
    EXPECT_FALSE(vm->analysis().envelope().samples().empty());
    // A copy taken before the edit, because it is the value the undo must bring back.
    const TimeSelection initial = *vm->project().selection();

    vm->setSelectionDuration(4.0);
    // With a duration of 4.0 s, an end of 4.0 means that the selection starts at 0.
    EXPECT_EQ(vm->project().selection()->end(), 4.0);
    bool started = false;
    QCoro::Task<> starting = runOperation(vm->preview().startPreview(), &started);
    ASSERT_TRUE(waitUntil([&] { return started; }));
    ASSERT_TRUE(vm->preview().isPlaying()) << (vm->alert() ? vm->alert()->message.toStdString() : std::string());
    ASSERT_TRUE(waitUntil([&] { return vm->preview().playhead() > 0.2; }, 5s)) << "the playhead follows the audio";

    // The edit's own snapshot, written once the changes paused for 0.45 s.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(snapshotFile); }, 3s));
    EXPECT_EQ(readSnapshot(snapshotFile).selection, *vm->project().selection());
    // Without the removal, the wait after the undo would succeed at once on the edit's file.
    ASSERT_TRUE(QFile::remove(snapshotFile));

    undoStack.undo();
    // Started just after the undo, so it can read a little less than the 0.45 s pause. The bound
    // of 400 ms leaves room for that.
    QElapsedTimer sinceUndo;
    sinceUndo.start();
    EXPECT_EQ(vm->project().selection(), initial);
    ASSERT_TRUE(waitUntil([&] { return !vm->preview().isPlaying(); })) << "the edit stops the preview";
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(snapshotFile); }, 3s));
    EXPECT_GE(sinceUndo.elapsed(), 400) << "saved after the pause, not at once";
    const ProjectSnapshot snapshot = readSnapshot(snapshotFile);
    EXPECT_EQ(snapshot.selection, initial);
    EXPECT_EQ(snapshot.displayName, vm->project().document()->displayName());
    ASSERT_TRUE(snapshot.sourceBookmark);
    EXPECT_EQ(resolveFileBookmark(*snapshot.sourceBookmark), (FileBookmarkResolution{url, false}));
    EXPECT_EQ(QFile::permissions(snapshotFile) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());

    // The test still shares the player, so it can stop it once the view model is gone and wait
    // until that has finished.
    vm.reset();
    QCoro::Task<> stopping = player->stop();
    test::runTask(std::move(stopping));
}

} // namespace
} // namespace belvane
