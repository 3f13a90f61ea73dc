// The view model records for real: the device list and the microphone access
// from the private sound server, a tone played into its sink and heard by its
// virtual microphone, the stop into a temporary recording that becomes the
// document, and the analysis of that file.
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneAudio/capture/AudioCaptureSessionFactory.h"
#include "BelvaneAudio/media/AudioFileImporter.h"
#include "BelvaneAudio/soundserver/SoundServerDeviceProvider.h"
#include "BelvaneAudio/storage/ProjectRecoveryStore.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "BelvaneAudio/soundserver/SystemPermissionService.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "tests/app/support/RecordingChecks.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunTask.h"
#include "tests/support/fakes/FakeAudioExporter.h"

#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::alertText;
using test::loudestPeak;
using test::waitUntil;

// This test records an input device only; the output picker is never asked.
class NoOutputPicker : public OutputPicking {
public:
    // The body has no co_await or co_return, so this is a plain function and the throw leaves the
    // call itself, not a returned task. Cancelled is what the code uses for a choice the user gave
    // up.
    QCoro::Task<SystemAudioTarget> chooseOutput(std::stop_token) override { throw Cancelled(); }
};

// Takes the task by value so that the coroutine's own frame keeps it alive while it waits. The
// flag behind done must outlive that wait. If the task throws, the flag stays false and a caller
// polling it runs into its timeout.
QCoro::Task<> runOperation(QCoro::Task<> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// The view model on the real services of the private sound server.
std::unique_ptr<EditorViewModel> realViewModel(const QString& base, const AppDirectories& directories, QSettings& defaults,
                                               const char* server)
{
    // The same server name goes to the device provider, the permission service and the session
    // factory, so the listed device, the access answer and the recorded stream all belong to one
    // server. The exporter is a fake because nothing here exports.
    auto vm = std::make_unique<EditorViewModel>(
        std::make_shared<AudioFileImporter>(), std::make_shared<WaveformAnalyzer>(65536, base + QStringLiteral("/Waveforms")),
        std::make_shared<SoundServerDeviceProvider>(server), std::make_shared<SystemPermissionService>(defaults, server),
        std::make_shared<AudioCaptureSessionFactory>(directories, std::make_shared<NoOutputPicker>(), server),
        std::make_shared<SelectionPreviewPlayer>(), std::make_shared<test::FakeAudioExporter>(),
        std::make_shared<ProjectRecoveryStore>(directories), QUrl::fromLocalFile(directories.recordings()));
    vm->startBackgroundTasks();
    return vm;
}

// Waits for the device list and the permissions, then chooses the named device.
testing::AssertionResult selectMicrophone(EditorViewModel& vm, const QString& name)
{
    // Searches anew at each call. The model may replace its list between two polls, so an iterator
    // kept from an earlier poll could point into a list that is gone.
    const auto listed = [&] {
        return std::find_if(vm.devices().inputDevices().begin(), vm.devices().inputDevices().end(),
                            [&](const AudioInputDevice& device) { return device.name == name; });
    };
    // All three conditions have to hold in the same poll: loading has ended, both permission
    // entries have arrived and the name is listed. The wait for the entries matters to the at()
    // below, which needs one for the microphone.
    if (!waitUntil([&] { return !vm.devices().isLoadingInputDevices() && vm.devices().permissionStates().size() == 2 && listed() != vm.devices().inputDevices().end(); }, 10s))
        return testing::AssertionFailure() << name.toStdString() << " not listed; " << alertText(vm);
    if (vm.devices().permissionStates().at(PermissionKind::microphone) != PermissionState::granted)
        return testing::AssertionFailure() << "no microphone access";
    // Selection goes by id, not by name; the lookup is repeated so that the id comes from the list
    // as it stands now.
    vm.devices().selectInputDevice(listed()->id);
    return testing::AssertionSuccess();
}

// Returns the trimmed output. For load-module that is the index of the new module, which a later
// unload-module call needs to remove exactly this one.
QString pactl(const QStringList& arguments)
{
    const test::ChildProcessResult run = test::runChildProcess(QStringLiteral("pactl"), arguments, 10s);
    // An ASSERT is not possible in a function that returns a value, so a failed call is only
    // recorded here and the caller goes on with whatever was printed.
    EXPECT_TRUE(run.finished && run.exitCode == 0) << run.standardError.toStdString();
    return QString::fromUtf8(run.standardOutput).trimmed();
}

TEST(EditorViewModelRecordingSoundTest, RecordsTheVirtualMicrophoneAndAdoptsTheRecordingWithItsAnalysis)
{
    const char* server = std::getenv("PULSE_SERVER");
    // Without the variable the test fails instead of being skipped, and it never reaches the
    // services with a null server name.
    ASSERT_NE(server, nullptr) << "runs on the private sound server";
    // Twelve seconds leave room for the start of the recording and the two seconds it has to last.
    // The amplitude of 0.6 is twice the 0.3 that the peak checks below ask for, so silence fails
    // them while some loss of level does not.
    const QString tone = test::audioFixture({.signal = test::FixtureSignal::sine,
                                             .container = test::FixtureContainer::wav,
                                             .seconds = 12.0,
                                             .amplitude = 0.6});
    ASSERT_FALSE(tone.isEmpty());
    const QString base = test::scratchDirectory(QStringLiteral("view-model-recording-sound"));
    const AppDirectories directories(base + QStringLiteral("/Belvane"));
    QSettings defaults(base + QStringLiteral("/defaults.ini"), QSettings::IniFormat);
    // Declared after directories and defaults, which its services are given by reference, so it is
    // also destroyed before them if an assertion leaves the test early.
    std::unique_ptr<EditorViewModel> vm = realViewModel(base, directories, defaults, server);
    ASSERT_TRUE(selectMicrophone(*vm, QStringLiteral("BelvaneTestMic")));

    // A player of its own plays the tone into the sink whose monitor the microphone hears.
    SelectionPreviewPlayer speaker;
    // The selection spans the whole tone, 0 to 12 of 12 seconds. Playback begins before the
    // recording is requested, so there is a signal to hear as soon as capture runs.
    test::runTask(speaker.play(tone, TimeSelection(0.0, 12.0, 12.0), true));

    vm->requestInputDeviceRecording();
    ASSERT_TRUE(waitUntil([&] { return vm->recording().recordingState().is<RecordingState::Recording>(); }, 10s)) << alertText(*vm);
    // The recorded time waited for here is the lower bound for the document's duration checked
    // after the stop.
    ASSERT_TRUE(waitUntil([&] { return vm->recording().recordingElapsed() >= 2.0; }, 10s)) << alertText(*vm);
    EXPECT_FALSE(vm->recording().liveSamples().empty());
    EXPECT_GT(loudestPeak(vm->recording().liveSamples()), 0.3F) << "the live waveform follows the tone";

    bool stopped = false;
    // Run through the flag so that the stop gets a limit of ten seconds, and a stop that hangs
    // fails the test.
    QCoro::Task<> stopping = runOperation(vm->recording().stopRecording(), &stopped);
    ASSERT_TRUE(waitUntil([&] { return stopped; }, 10s));
    // The tone ends only after the recording has, so the take has signal up to its last moment.
    test::runTask(speaker.stop());
    ASSERT_TRUE(vm->recording().recordingState().is<RecordingState::Completed>()) << alertText(*vm);
    ASSERT_TRUE(vm->project().document());
    // Refers into the view model's project, so it must not be used after the reset at the end.
    const AudioDocument& recorded = *vm->project().document();
    EXPECT_TRUE(recorded.isTemporaryRecording());
    // The file's absolutePath is its folder, while absoluteFilePath of the recordings folder is
    // that folder itself; equal values mean the file lies directly in it.
    EXPECT_EQ(QFileInfo(recorded.url().toLocalFile()).absolutePath(), QFileInfo(directories.recordings()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(recorded.url().toLocalFile()));
    EXPECT_GE(recorded.duration(), 2.0);
    EXPECT_TRUE(vm->project().dirtyState().isDirty());
    // The first selection covers at most 30 seconds: a take of 2.4 seconds is selected whole, one
    // of 40 seconds from 0 to 30.
    EXPECT_EQ(vm->project().selection(), TimeSelection(0.0, std::min(recorded.duration(), 30.0), recorded.duration()));
    EXPECT_FALSE(vm->recording().activeCapture());
    EXPECT_FALSE(vm->recording().hasActiveRecordingWork());

    // Adopting the document starts an analysis that may still run when the stop has finished, so
    // the envelope is read only after it ends.
    ASSERT_TRUE(waitUntil([&] { return !vm->analysis().isAnalyzing(); }, 10s));
    EXPECT_FALSE(vm->analysis().analysisErrorMessage());
    ASSERT_FALSE(vm->analysis().envelope().samples().empty());
    EXPECT_NEAR(vm->analysis().envelope().duration(), recorded.duration(), 0.05);
    EXPECT_GT(loudestPeak(vm->analysis().envelope().samples()), 0.3F) << "the recording holds the tone";
    vm.reset();
}

// Unplugging the microphone: the session's stream ends at once and the device
// list follows later; whichever comes first, the recording fails as
// disconnected and keeps its material.
TEST(EditorViewModelRecordingSoundTest, AnUnpluggedMicrophoneEndsAsDisconnectedAndKeepsTheMaterial)
{
    const char* server = std::getenv("PULSE_SERVER");
    ASSERT_NE(server, nullptr) << "runs on the private sound server";
    // The sink has to exist first, because its monitor is the master of the source loaded next.
    // The modules are unloaded in the opposite order.
    const QString sinkModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                      QStringLiteral("sink_name=belvane_vm_plug_sink")});
    const QString sourceModule = pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                                  QStringLiteral("source_name=belvane_vm_plug_mic"),
                                  QStringLiteral("master=belvane_vm_plug_sink.monitor"),
                                  QStringLiteral("source_properties=device.description=Steckmikrofon")});
    const QString base = test::scratchDirectory(QStringLiteral("view-model-unplugged"));
    const AppDirectories directories(base + QStringLiteral("/Belvane"));
    QSettings defaults(base + QStringLiteral("/defaults.ini"), QSettings::IniFormat);
    std::unique_ptr<EditorViewModel> vm = realViewModel(base, directories, defaults, server);
    // Only an EXPECT, so a failure here still reaches the unloading of the source below.
    EXPECT_TRUE(selectMicrophone(*vm, QStringLiteral("Steckmikrofon")));

    vm->requestInputDeviceRecording();
    // Long enough to become the document: shorter recordings are refused.
    EXPECT_TRUE(waitUntil([&] { return vm->recording().recordingElapsed() >= 1.5; }, 10s)) << alertText(*vm);
    // Removing the remapped source is the unplugging. The sink stays loaded, so only the
    // microphone vanishes and not what lies behind it.
    pactl({QStringLiteral("unload-module"), sourceModule});

    // Waits for the state and the alert together, since one may be visible before the other.
    EXPECT_TRUE(waitUntil([&] { return vm->recording().recordingState().is<RecordingState::Failed>() && vm->alert(); }, 10s))
        << alertText(*vm);
    // Points into the live state, so it holds only as long as the state does not change.
    const auto* failed = std::get_if<RecordingState::Failed>(&vm->recording().recordingState().value);
    ASSERT_NE(failed, nullptr);
    // The state carries the cause, while the alert compared next tells what became of the
    // material; both texts have to match in full.
    EXPECT_EQ(failed->failure.message, QStringLiteral("Das Audioeingabegerät wurde während der Aufnahme getrennt."));
    EXPECT_EQ(alertText(*vm), "Audioeingang getrennt: Die Aufnahme wurde sicher beendet. Bereits aufgezeichnetes "
                              "Material bleibt erhalten.");
    ASSERT_TRUE(vm->project().document());
    EXPECT_TRUE(QFileInfo::exists(vm->project().document()->url().toLocalFile()));
    // The time waited for before the unplugging must be in the document: a recording that ends as
    // failed still hands over what it had.
    EXPECT_GE(vm->project().document()->duration(), 1.5);
    EXPECT_FALSE(vm->recording().hasActiveRecordingWork());
    vm.reset();
    // Runs after the view model is gone, so nothing of it still uses the sound server when the
    // sink disappears.
    pactl({QStringLiteral("unload-module"), sinkModule});
}

} // namespace
} // namespace belvane
