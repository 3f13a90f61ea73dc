// The panels on the real services: a generated MP3 is opened, a quick length
// chosen in the timeline controls, the export started from the export bar and
// its destination answered in the real save dialog; the card shows what the
// verification found and ffprobe confirms the written file.
#include "BelvaneApp/dialogs/DialogDestinationChooser.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/panels/ExportBarView.h"
#include "BelvaneApp/panels/ExportResultView.h"
#include "BelvaneApp/dialogs/IPhoneHandoffDialog.h"
#include "BelvaneApp/panels/TimelineControlsView.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "tests/app/support/EditorViewModelTestAccess.h"
#include "tests/app/support/FakeShellServices.h"
#include "tests/app/viewmodel/RealServicesViewModel.h"
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Follows one user's path through live services: each stage begins with a click or call and ends
// when a polled condition holds, since opening, analysis and export all finish asynchronously.
// keepAnswer lets a coroutine take part in that polling by storing its result in an optional that
// stays empty while the task runs; the optional must outlive the task. The verification left by
// the export is then compared with the card's text and with an independent probe of the file.
QCoro::Task<> keepAnswer(QCoro::Task<bool> task, std::optional<bool>* answer)
{
    *answer = co_await std::move(task);
}

TEST(ExportPanelsSoundTest, ASelectionMadeWithAPresetIsExportedThroughTheBarAndDescribedByTheCard)
{
    // An assertion rather than a skip, so a run without the variable counts as a failure.
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    test::useFixedViewLook();
    const QString path = test::audioFixture({.signal = test::FixtureSignal::sine,
                                             .container = test::FixtureContainer::mp3,
                                             .seconds = 40.0});
    ASSERT_FALSE(path.isEmpty());
    const QString base = test::scratchDirectory(QStringLiteral("export-panels-sound"));
    const AppDirectories directories(base + QStringLiteral("/Belvane"));
    const QString destination = base + QStringLiteral("/Mein Ton.m4a");
    // A file left by an earlier run could otherwise satisfy the probe at the end even if this
    // export wrote nothing.
    QFile::remove(destination);

    QWidget window;
    auto bridge = std::make_shared<DialogDestinationChooser>([&window] { return &window; }, base);
    // The user types a name without its extension and confirms.
    bridge->setDialogObserver([](QFileDialog* dialog) {
        // The zero delay lets the observer return before the dialog is answered from the event
        // loop. Passing the dialog as context drops the timer if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog] {
            dialog->selectFile(QStringLiteral("Mein Ton"));
            // QFileDialog::accept is protected, so it is called by name through the meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    });
    EditorEnvironment environment;
    environment.fileRevealer = std::make_shared<test::FakeFileRevealer>();
    auto player = std::make_shared<SelectionPreviewPlayer>();
    auto vm = test::makeRealServicesViewModel(base, directories, player, std::move(environment));
    vm->exports().setExportDestinationChooser(bridge);
    QUndoStack undoStack;
    vm->project().setUndoStack(&undoStack);

    auto* row = new QHBoxLayout(&window);
    auto* timeline = new TimelineControlsView(vm.get(), TimelineControlsLayout::inspector, {}, &window);
    auto* bar = new ExportBarView(vm.get(), ExportBarLayout::inspector, true, &window);
    row->addWidget(timeline);
    row->addWidget(bar);
    window.resize(760, 540);
    window.show();

    const QUrl url = QUrl::fromLocalFile(path);
    // Empty means still opening, false means opening failed; the two assertions below tell a
    // timeout from a refusal.
    std::optional<bool> opened;
    QCoro::Task<> opening = keepAnswer(EditorViewModelTestAccess::openFile(*vm, url), &opened);
    ASSERT_TRUE(waitUntil([&] { return opened.has_value(); }));
    ASSERT_TRUE(*opened);
    ASSERT_TRUE(waitUntil([&] { return !vm->analysis().isAnalyzing(); }, 10s));
    ASSERT_TRUE(timeline->isVisible());

    auto* twenty = timeline->findChild<QPushButton*>(QStringLiteral("selection.duration.20"));
    ASSERT_TRUE(twenty->isEnabled());
    QTest::mouseClick(twenty, Qt::LeftButton);
    // The end comes from the 20-second button and fits the 40-second fixture. The total is read
    // from the document because an MP3's decoded length need not be exactly 40.0.
    ASSERT_EQ(vm->project().selection(), TimeSelection(0.0, 20.0, vm->project().document()->duration()));
    EXPECT_TRUE(twenty->isChecked());

    auto* iPhone = bar->findChild<QPushButton*>(QStringLiteral("export.iphone"));
    ASSERT_TRUE(iPhone->isEnabled());
    QTest::mouseClick(iPhone, Qt::LeftButton);
    // The start has to be seen first: before the export begins isExporting() is also false, so the
    // second wait alone could pass at once.
    ASSERT_TRUE(waitUntil([&] { return vm->exports().isExporting(); }, 5s));
    ASSERT_TRUE(waitUntil([&] { return !vm->exports().isExporting(); }, 30s));
    // Without a result, the alert's message, if there is one, becomes the failure text.
    ASSERT_TRUE(vm->project().lastExport()) << (vm->alert() ? vm->alert()->message.toStdString() : std::string());
    const ExportVerification verified = *vm->project().lastExport();
    EXPECT_EQ(verified.url, QUrl::fromLocalFile(destination)) << "the extension was added to the typed name";

    auto* card = bar->findChild<ExportResultView*>(QStringLiteral("export.result"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("export.result.title"))->text(), QStringLiteral("Für dein iPhone vorbereitet"));
    const QString detail = card->findChild<QLabel*>(QStringLiteral("export.result.detail"))->text();
    // The measured bit rate and duration vary with the encoder, so the whole line is compared with
    // detailLine() and just the predictable beginning with a literal.
    EXPECT_EQ(detail, ExportResultView::detailLine(verified));
    EXPECT_TRUE(detail.startsWith(QStringLiteral("Mein Ton.m4a · AAC-LC / MPEG-4 · "))) << detail.toStdString();
    EXPECT_TRUE(bar->handoffDialog() && bar->handoffDialog()->isVisible());
    test::saveScreenshot(&window, QStringLiteral("export-panels-real"));

    const QJsonObject probed = test::probe(destination);
    const QJsonObject stream = probed.value(QStringLiteral("stream")).toObject();
    EXPECT_EQ(stream.value(QStringLiteral("codec_name")).toString(), QStringLiteral("aac"));
    EXPECT_EQ(stream.value(QStringLiteral("profile")).toString(), QStringLiteral("LC"));
    EXPECT_EQ(stream.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("44100"));
    EXPECT_EQ(stream.value(QStringLiteral("channels")).toInt(), 2);
    // ffprobe gives durations as strings, hence the detour through toString(). AAC stores frames
    // of 1024 samples, about 23 ms at 44.1 kHz, so 0.12 s allows roughly five frames of padding.
    EXPECT_NEAR(stream.value(QStringLiteral("duration")).toString().toDouble(), 20.0, 0.12);
    EXPECT_NEAR(probed.value(QStringLiteral("format")).toObject().value(QStringLiteral("duration")).toString().toDouble(),
                verified.duration, 0.05);
    EXPECT_TRUE(detail.contains(QStringLiteral("%1 kbit/s").arg(verified.bitRate / 1000)));

    bar->handoffDialog()->reject();
    // The view model goes first, while the undo stack and the player it was given still exist. The
    // test's own shared pointer then keeps the player alive until its stop task has finished.
    vm.reset();
    QCoro::Task<> stopping = player->stop();
    test::runTask(std::move(stopping));
}

} // namespace
} // namespace belvane
