// The main road through the real services behind the view model: open a
// generated MP3, analyse it, choose a stretch, export it to the destination
// the save dialog answers, and check the written file with ffprobe.
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "tests/app/support/EditorViewModelTestAccess.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "tests/app/support/FakeShellServices.h"
#include "tests/app/viewmodel/RealServicesViewModel.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Taking the task by value keeps it in this coroutine's frame until it finishes. The optional
// stays empty until then, so has_value() is the done signal the test polls, and the bool inside is
// the task's own answer. The pointer is not owned, so the optional must outlive the coroutine.
QCoro::Task<> keepAnswer(QCoro::Task<bool> task, std::optional<bool>* answer)
{
    *answer = co_await std::move(task);
}

// Failure messages use this, so a missing alert has to give an empty string instead of
// dereferencing an empty optional.
std::string alertText(const EditorViewModel& vm)
{
    return vm.alert() ? (vm.alert()->title + QStringLiteral(": ") + vm.alert()->message).toStdString() : std::string();
}

TEST(EditorViewModelExportSoundTest, ExportsTheChosenStretchOfAnMp3ToTheAnsweredDestination)
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    const QString path = test::audioFixture({.signal = test::FixtureSignal::sine,
                                             .container = test::FixtureContainer::mp3,
                                             .seconds = 40.0});
    ASSERT_FALSE(path.isEmpty());
    const QString base = test::scratchDirectory(QStringLiteral("view-model-export-sound"));
    const AppDirectories directories(base + QStringLiteral("/Belvane"));
    const QString snapshotFile = directories.recovery() + QStringLiteral("/current-project.json");
    const QString destination = base + QStringLiteral("/Klingelton.m4r");
    // A file left by an earlier run would let the probe below pass on old audio.
    QFile::remove(destination);

    auto destinationChooser = std::make_shared<test::FakeDestinationChooser>();
    destinationChooser->answer = QUrl::fromLocalFile(destination);
    EditorEnvironment environment;
    environment.fileRevealer = std::make_shared<test::FakeFileRevealer>();
    auto player = std::make_shared<SelectionPreviewPlayer>();
    // The test keeps its own reference to the player, because it still has to stop it after the
    // view model is gone.
    auto vm = test::makeRealServicesViewModel(base, directories, player, std::move(environment));
    vm->exports().setExportDestinationChooser(destinationChooser);

    const QUrl url = QUrl::fromLocalFile(path);
    std::optional<bool> opened;
    QCoro::Task<> opening = keepAnswer(EditorViewModelTestAccess::openFile(*vm, url), &opened);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(*opened) << alertText(*vm);
    // The open answers before the analysis has finished, so the envelope can be checked after this
    // second wait.
    ASSERT_TRUE(waitUntil([&] { return !vm->analysis().isAnalyzing(); }, 10s));
    EXPECT_FALSE(vm->analysis().analysisErrorMessage());
    EXPECT_FALSE(vm->analysis().envelope().samples().empty());

    // 12.0 - 2.0 gives the 10 s that the probed stream must last. The edit also makes the project
    // dirty, which is what gets the snapshot written.
    ASSERT_TRUE(vm->setSelection(2.0, 12.0));
    ASSERT_TRUE(vm->project().dirtyState().isDirty());
    // The snapshot has to exist before the export starts. Otherwise the later check that it is
    // gone would pass without anything having been removed.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(snapshotFile); }, 3s)) << "the edit's snapshot";

    std::optional<bool> started;
    // The answer says whether an export started, not how it ended. The end is watched separately
    // through isExporting().
    QCoro::Task<> exporting = keepAnswer(vm->exports().chooseDestinationAndExport(ExportFileType::ringtone), &started);
    ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
    ASSERT_TRUE(*started) << alertText(*vm);
    ASSERT_EQ(destinationChooser->requests.size(), 1U);
    EXPECT_EQ(destinationChooser->requests.front().suggestedName, vm->project().document()->displayName());
    ASSERT_TRUE(waitUntil([&] { return !vm->exports().isExporting(); }, 30s));
    // This has to be fatal, since the url and duration checks below dereference lastExport().
    ASSERT_TRUE(vm->project().lastExport()) << alertText(*vm);
    EXPECT_FALSE(vm->alert()) << alertText(*vm);
    EXPECT_TRUE(vm->project().isLastExportCurrent());
    EXPECT_FALSE(vm->project().dirtyState().isDirty());
    EXPECT_FALSE(vm->hasUnsavedWork());
    EXPECT_FALSE(QFile::exists(snapshotFile)) << "an exported project leaves no snapshot";
    EXPECT_EQ(vm->project().lastExport()->url, QUrl::fromLocalFile(destination));

    const QJsonObject probed = test::probe(destination);
    const QJsonObject stream = probed.value(QStringLiteral("stream")).toObject();
    const QJsonObject format = probed.value(QStringLiteral("format")).toObject();
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(stream.value(QStringLiteral("profile")).toString(), QStringLiteral("LC"));
    EXPECT_NEAR(stream.value(QStringLiteral("duration")).toString().toDouble(), 10.0, 0.12);
    EXPECT_NEAR(format.value(QStringLiteral("duration")).toString().toDouble(), vm->project().lastExport()->duration, 0.05);
    // Brands are four characters long, so the trailing space belongs to the value.
    EXPECT_EQ(format.value(QStringLiteral("tags")).toObject().value(QStringLiteral("major_brand")).toString(),
              QStringLiteral("M4A "));

    // The view model is destroyed first. The test's shared pointer keeps the player alive, so its
    // stop can then run to the end.
    vm.reset();
    QCoro::Task<> stopping = player->stop();
    test::runTask(std::move(stopping));
}

} // namespace
} // namespace belvane
