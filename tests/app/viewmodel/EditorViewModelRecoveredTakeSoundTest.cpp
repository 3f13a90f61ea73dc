// A recording killed in the middle: a child process records the private
// sound server's virtual microphone and is killed with SIGKILL; the next start
// of the view model on the same folders offers the take, restores it with
// every frame written up to the kill, or removes it.
#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneAudio/capture/AudioCaptureSessionFactory.h"
#include "BelvaneAudio/capture/UnfinishedCaf.h"
#include "BelvaneAudio/media/AudioFileImporter.h"
#include "BelvaneAudio/preview/SelectionPreviewPlayer.h"
#include "BelvaneAudio/soundserver/SoundServerDeviceProvider.h"
#include "BelvaneAudio/soundserver/SystemPermissionService.h"
#include "BelvaneAudio/storage/AppDirectories.h"
#include "BelvaneAudio/storage/ProjectRecoveryStore.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RunTask.h"
#include "tests/support/fakes/FakeAudioExporter.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// The microphone session writes buffers of this many frames.
constexpr std::int64_t kBufferFrames = 4096;

// A picker that refuses every request, so the session factory can be built without an output to
// choose from. These tests only record from a microphone.
class NoOutputPicker : public OutputPicking {
public:
    // The body has no co_await or co_return, so this is a plain function: Cancelled leaves at the
    // call itself, not when the task is awaited.
    QCoro::Task<SystemAudioTarget> chooseOutput(std::stop_token) override { throw Cancelled(); }
};

// What the killed recorder said: its file and the seconds it had written.
struct KilledRecording {
    QString fileName;
    // A lower bound: audio written after the last report and before the kill is not counted here.
    double recorded = 0;
};

double lastRecorded(const QByteArray& output)
{
    double last = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("recorded "))
            last = line.mid(9).toDouble();
    }
    return last;
}

class EditorViewModelRecoveredTakeSoundTest : public testing::Test {
protected:
    // The tone has to be playing before a recorder starts, as the first test checks the take's
    // loudness. A failed assertion here skips the test body, but TearDown still runs, so it has to
    // cope with no view model and no playback.
    void SetUp() override
    {
        server = std::getenv("PULSE_SERVER");
        ASSERT_NE(server, nullptr) << "runs on the private sound server";
        const QString tone = test::audioFixture({.signal = test::FixtureSignal::sine,
                                                 .container = test::FixtureContainer::wav,
                                                 .seconds = 12.0,
                                                 .amplitude = 0.6});
        ASSERT_FALSE(tone.isEmpty());
        test::runTask(speaker.play(tone, TimeSelection(0.0, 12.0, 12.0), true));
    }
    void TearDown() override
    {
        // The view model goes first, while the folders and settings handed to its services still
        // exist.
        vm.reset();
        test::runTask(speaker.stop());
    }

    // Kills the recorder once it has written at least `seconds`; a complete
    // line of output means the audio it reports is in the file.
    KilledRecording recordAndKill(double seconds)
    {
        // The text is cut after the last newline, so a half-received number is never compared:
        // "recorded 1.2\nrecorded 3" counts as 1.2. With no newline yet, lastIndexOf gives -1,
        // left(0) is empty and the result is 0.
        const auto enough = [seconds](const QByteArray& output) {
            return lastRecorded(output.left(output.lastIndexOf('\n') + 1)) >= seconds;
        };
        // The child gets the same application support folder that startViewModel uses, which is
        // how the view model comes to find its file.
        const test::ChildProcessResult result = test::runChildProcessUntil(
            QStringLiteral(BELVANE_RECORDER), {directories.applicationSupport()}, enough, 30s);
        // Checks in this helper are EXPECT, since ASSERT needs a function returning void. The
        // recorder must not have ended by itself, or its file would not be an interrupted one.
        EXPECT_FALSE(result.finished) << result.standardError.toStdString();
        KilledRecording killed;
        for (const QByteArray& line : result.standardOutput.split('\n')) {
            if (line.startsWith("file "))
                killed.fileName = QString::fromUtf8(line.mid(5));
        }
        // Read from the whole output, not from the text that satisfied `enough`: reports may
        // arrive between that moment and the kill, and the frame limits in the first test are
        // counted from the latest.
        killed.recorded = lastRecorded(result.standardOutput);
        EXPECT_GE(killed.recorded, seconds) << result.standardError.toStdString();
        EXPECT_TRUE(QFile::exists(recordingPath(killed.fileName)));
        return killed;
    }
    QString recordingPath(const QString& name) const { return directories.recordings() + QLatin1Char('/') + name; }
    // The next start of the program on the same folders.
    void startViewModel()
    {
        vm = std::make_unique<EditorViewModel>(
            std::make_shared<AudioFileImporter>(),
            std::make_shared<WaveformAnalyzer>(65536, base + QStringLiteral("/Waveforms")),
            std::make_shared<SoundServerDeviceProvider>(server), std::make_shared<SystemPermissionService>(defaults, server),
            std::make_shared<AudioCaptureSessionFactory>(directories, std::make_shared<NoOutputPicker>(), server),
            std::make_shared<SelectionPreviewPlayer>(), std::make_shared<test::FakeAudioExporter>(),
            std::make_shared<ProjectRecoveryStore>(directories), QUrl::fromLocalFile(directories.recordings()));
        vm->startBackgroundTasks();
        // Joining makes the start complete before the helper returns, so tests can check the
        // prompt and the removed files at once, without polling.
        test::runTask(vm->joinBackgroundTasks());
    }
    // Added to failing checks so that the log shows what the program reported; empty without a
    // view model or an alert.
    std::string alertText() const
    {
        return vm && vm->alert() ? (vm->alert()->title + QStringLiteral(": ") + vm->alert()->message).toStdString() : std::string();
    }

    const char* server = nullptr;
    // Declared before `directories` and `defaults`, whose initialisers read it; members are
    // initialised in this order.
    QString base = test::scratchDirectory(QStringLiteral("view-model-recovered-take-sound"));
    AppDirectories directories{base + QStringLiteral("/Belvane")};
    QSettings defaults{base + QStringLiteral("/defaults.ini"), QSettings::IniFormat};
    SelectionPreviewPlayer speaker;
    std::unique_ptr<EditorViewModel> vm;
};

TEST_F(EditorViewModelRecoveredTakeSoundTest, KilledRecordingIsOfferedAndRestoredUpToTheKill)
{
    const KilledRecording killed = recordAndKill(2.5);
    startViewModel();
    ASSERT_TRUE(vm->recovery().showsRecoveryPrompt()) << alertText();
    ASSERT_TRUE(vm->recovery().pendingRecoveredTake());
    EXPECT_EQ(vm->recovery().pendingRecoveredTake()->fileName, killed.fileName);
    EXPECT_EQ(vm->recovery().recoveryPromptTitle(), QStringLiteral("Aufnahme wiederherstellen?"));
    EXPECT_TRUE(vm->recovery().recoveryPromptMessage()->startsWith(QStringLiteral("Belvane wurde während einer Aufnahme beendet.")));
    EXPECT_FALSE(vm->alert()) << alertText();

    // Copied, not referenced: restoring clears the pending take, and the name is compared
    // afterwards.
    const RecoveredTake offered = *vm->recovery().pendingRecoveredTake();
    vm->restorePendingRecovery();
    // The document alone is not enough to wait for, as the envelope is checked below and needs the
    // analysis to have ended too.
    ASSERT_TRUE(waitUntil([&] { return vm->project().document() && !vm->isImporting() && !vm->analysis().isAnalyzing(); }, 20s)) << alertText();
    const AudioDocument& restored = *vm->project().document();
    EXPECT_EQ(restored.url(), QUrl::fromLocalFile(recordingPath(killed.fileName)));
    EXPECT_TRUE(restored.isTemporaryRecording());
    EXPECT_EQ(restored.displayName(), offered.displayName);
    EXPECT_TRUE(restored.displayName().startsWith(QStringLiteral("Aufnahme ")));
    EXPECT_TRUE(vm->project().dirtyState().isDirty());
    // Rounded, because a product a hair below a whole number would lose a frame in the cast. At
    // 48000 Hz, for example, a report of 2.56 s is 122880 frames, and the restored take may have
    // from 122880 up to 126976.
    const auto frames = static_cast<std::int64_t>(std::llround(restored.duration() * restored.sampleRate()));
    const auto reported = static_cast<std::int64_t>(std::llround(killed.recorded * restored.sampleRate()));
    EXPECT_GE(frames, reported) << "every frame reported before the kill is kept";
    EXPECT_LE(frames, reported + kBufferFrames) << "no more than the buffer written after the last report";
    EXPECT_FALSE(audio::unfinishedCafLayout(recordingPath(killed.fileName))) << "it is a finished recording now";
    EXPECT_FALSE(vm->analysis().analysisErrorMessage());
    EXPECT_NEAR(vm->analysis().envelope().duration(), restored.duration(), 0.05);
    // Length alone would also pass for silence. The tone's amplitude is 0.6, so half of it leaves
    // room for losses on the way, and starting at 0 makes an empty envelope fail.
    float loudest = 0.0F;
    for (const WaveformSample& sample : vm->analysis().envelope().samples())
        loudest = std::max(loudest, sample.peak());
    EXPECT_GT(loudest, 0.3F) << "the take holds the tone";
}

TEST_F(EditorViewModelRecoveredTakeSoundTest, DiscardedTakeIsRemovedAndAShortOneGoesWithoutAPrompt)
{
    // Asking for 0.3 s leaves about 0.7 s for the kill to take effect before the take would reach
    // the one-second limit.
    const KilledRecording shortTake = recordAndKill(0.3);
    startViewModel();
    EXPECT_FALSE(vm->recovery().showsRecoveryPrompt()) << "under a second is no take";
    EXPECT_FALSE(vm->recovery().pendingRecoveredTake());
    EXPECT_FALSE(QFile::exists(recordingPath(shortTake.fileName)));
    EXPECT_FALSE(vm->alert()) << alertText();
    // Ends this run before the next recorder writes to the same folders.
    vm.reset();

    const KilledRecording take = recordAndKill(1.5);
    startViewModel();
    ASSERT_TRUE(vm->recovery().pendingRecoveredTake()) << alertText();
    vm->recovery().discardPendingRecovery();
    // Unlike the short take, which is gone once the start has been joined, a discarded one is
    // removed after the call returns, so this has to poll.
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(recordingPath(take.fileName)); }, 10s)) << alertText();
    EXPECT_FALSE(vm->recovery().showsRecoveryPrompt());
    EXPECT_FALSE(vm->alert()) << alertText();
    // Covers both halves of the test: neither the short take nor the discarded one leaves anything
    // in the folder.
    EXPECT_TRUE(QDir(directories.recordings()).isEmpty());
}

} // namespace
} // namespace belvane
