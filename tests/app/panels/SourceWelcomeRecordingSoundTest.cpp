// A system-audio recording from the welcome screen on the real services of the
// composition root: the consent dialog, then the output chooser with the
// default output preselected, then the recording of a tone played into that
// output, which becomes the document with its analysis.
#include "BelvaneApp/shell/AppContainer.h"
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneApp/dialogs/OutputChooserDialog.h"
#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"
#include "BelvaneApp/dialogs/RecordingConsentDialog.h"
#include "BelvaneApp/panels/SourceWelcomeView.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/app/support/RecordingChecks.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunTask.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::alertText;
using test::loudestPeak;
using test::waitUntil;

// Returns the trimmed output, or an empty string when the exit code is not 0. A command that
// succeeds without printing gives an empty string too, so only callers that expect output can read
// it as a failure.
QString pactl(const QStringList& arguments)
{
    const test::ChildProcessResult result = test::runChildProcess(QStringLiteral("pactl"), arguments, 10s);
    return result.exitCode == 0 ? QString::fromUtf8(result.standardOutput).trimmed() : QString();
}

// A second output on the server for as long as the test runs.
struct ExtraOutput {
    // Constructing the struct loads the module, and pactl prints the index of the new module,
    // which is kept for unloading. An empty index means that loading failed.
    QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                            QStringLiteral("sink_name=belvane_welcome_extra"),
                            QStringLiteral("sink_properties=device.description=Zweitausgang")});
    // This also runs when an assertion leaves the test early, so the extra output does not stay on
    // the server. A copy of the struct would unload the same index twice.
    ~ExtraOutput()
    {
        if (!module.isEmpty())
            pactl({QStringLiteral("unload-module"), module});
    }
};

// Lets plain test code poll for the end of a task. The flag is set only after the awaited task has
// finished; if that throws, it stays false and the waiting side runs into its timeout. The flag
// has to outlive the coroutine.
QCoro::Task<> runOperation(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

TEST(SourceWelcomeRecordingSoundTest, ASystemAudioRecordingGoesThroughTheConsentAndTheOutputChooser)
{
    // Checked before a module is loaded or a tone is played, so without the variable the test ends
    // without touching a server.
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    test::useFixedViewLook();
    // Twelve seconds leave room for the dialogs and the two recorded seconds. The amplitude of 0.6
    // is twice the 0.3 that the peak checks below ask for.
    const QString tone = test::audioFixture({.signal = test::FixtureSignal::sine,
                                             .container = test::FixtureContainer::wav,
                                             .seconds = 12.0,
                                             .amplitude = 0.6});
    ASSERT_FALSE(tone.isEmpty());
    // Declared before the container and therefore destroyed after it, so the output exists for as
    // long as the services do. The chooser's count of two relies on it.
    const ExtraOutput extra;
    ASSERT_FALSE(extra.module.isEmpty());

    const QString temporary = test::scratchDirectory(QStringLiteral("welcome-system-audio"));
    AppContainer container(AppLaunch{{AppContainer::uiTestingArgument()}, 4712, temporary, -1});
    ASSERT_NE(container.model(), nullptr) << container.startupError().value_or(QString()).toStdString();
    EditorViewModel& vm = *container.model();

    // The window as the editor window builds it: the welcome screen, its
    // recording requests through the consent flow, and the output chooser.
    QWidget window;
    // The flow has to exist before the welcome screen, whose two callbacks capture the pointer.
    // The window owns both and is destroyed before the container that holds the view model.
    auto* flow = new RecordingAuthorizationFlow(&vm, &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new SourceWelcomeView(
        &vm, [flow] { flow->request(PendingRecordingAuthorization::systemAudio); },
        [flow] { flow->request(PendingRecordingAuthorization::inputDevice); }));
    container.setOutputChooser(OutputChooserDialog::chooser(&window));
    window.resize(1080, 720);
    window.show();
    // The click must not come before the device list has loaded and both permission states are
    // known.
    ASSERT_TRUE(waitUntil([&] { return !vm.devices().isLoadingInputDevices() && vm.devices().permissionStates().size() == 2; }, 10s)) << alertText(vm);

    SelectionPreviewPlayer speaker;
    test::runTask(speaker.play(tone, TimeSelection(0.0, 12.0, 12.0), true));

    QTest::mouseClick(window.findChild<QAbstractButton*>(QStringLiteral("source.system-audio")), Qt::LeftButton);
    // Nothing is awaited after the click, so the dialog has to exist by the time the click
    // returns.
    RecordingConsentDialog* dialog = flow->dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(vm.recording().recordingState().is<RecordingState::Idle>()) << "nothing records before the consent";
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);

    // The chooser opens later, so the condition searches again on each poll and keeps the pointer
    // it finds.
    OutputChooserDialog* chooser = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chooser = window.findChild<OutputChooserDialog*>()) != nullptr; }, 10s)) << alertText(vm);
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_TRUE(vm.recording().isContentAuthorized());
    EXPECT_FALSE(flow->dialog()) << "the dialog closed before the chooser opened";
    // The two entries are the server's default output and the one from ExtraOutput. Asserting the
    // count first keeps item(1) valid.
    ASSERT_EQ(chooser->list()->count(), 2);
    EXPECT_EQ(chooser->list()->item(1)->text(), QStringLiteral("Zweitausgang"));
    ASSERT_EQ(chooser->list()->currentRow(), 0) << "the default output is preselected";
    EXPECT_EQ(chooser->selectedOutput()->sinkName, QStringLiteral("belvane_test_sink"));
    QTest::mouseClick(chooser->confirmButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return vm.recording().recordingState().is<RecordingState::Recording>(); }, 10s)) << alertText(vm);
    ASSERT_TRUE(waitUntil([&] { return vm.recording().recordingElapsed() >= 2.0; }, 10s)) << alertText(vm);
    // Half the tone's amplitude is enough, so a somewhat lower level passes while silence fails.
    EXPECT_GT(loudestPeak(vm.recording().liveSamples()), 0.3F) << "the live waveform follows the tone";

    bool stopped = false;
    QCoro::Task<> stopping = runOperation(vm.recording().stopRecording(), &stopped);
    // The wait keeps events running while the recording stops. The tone is stopped only
    // afterwards, so it sounds up to the end of the recording.
    ASSERT_TRUE(waitUntil([&] { return stopped; }, 10s));
    test::runTask(speaker.stop());
    ASSERT_TRUE(vm.project().document()) << alertText(vm);
    EXPECT_TRUE(vm.project().document()->isTemporaryRecording());
    EXPECT_GE(vm.project().document()->duration(), 2.0);
    // The envelope is read only once the analysis has ended; before that its samples could be
    // incomplete.
    ASSERT_TRUE(waitUntil([&] { return !vm.analysis().isAnalyzing(); }, 10s));
    EXPECT_FALSE(vm.analysis().analysisErrorMessage());
    EXPECT_GT(loudestPeak(vm.analysis().envelope().samples()), 0.3F) << "the recording holds the tone";
    EXPECT_FALSE(vm.alert()) << alertText(vm);
}

} // namespace
} // namespace belvane
