// The session's state: initial values, which writes are announced, the
// waveform revision, the dirty-state observer and the alert rule.
#include "tests/app/support/EditorViewModelFixture.h"

#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

namespace belvane::test {
namespace {

using EditorViewModelStateTest = EditorViewModelFixture;

// Checks the session's state without real services: tests write through the sub-models, or through
// the access helper where they plant a value directly, then read back values and counted signals.
// Two revisions run through the cases. The waveform revision is advanced by writes to the envelope
// and to the live samples, and the project revision decides whether the last export still stands.
// The table tests finish their setup before they attach a counter, so that only the write under
// test is counted. This helper supplies the export result that the tests plant.
ExportVerification verification()
{
    return ExportVerification(QUrl::fromLocalFile(QStringLiteral("/out/ton.m4r")), 30.0, QStringLiteral("AAC"), 44100.0, 2,
                              256000, 960000, true);
}

TEST_F(EditorViewModelStateTest, StartsEmptyAndCallsNoService)
{
    EXPECT_FALSE(vm().project().document());
    EXPECT_EQ(vm().analysis().envelope(), WaveformEnvelope::empty());
    EXPECT_FALSE(vm().project().selection());
    EXPECT_EQ(vm().project().activeBoundary(), SelectionBoundary::start);
    EXPECT_EQ(vm().project().zoom(), 1.0);
    EXPECT_EQ(vm().project().exportConfiguration(), ExportConfiguration::standard());
    EXPECT_EQ(vm().project().dirtyState(), DirtyState(0, 0, 0));
    EXPECT_EQ(vm().recording().recordingState(), RecordingState(RecordingState::Idle{}));
    EXPECT_EQ(vm().project().waveformRevision(), 0U);
    EXPECT_FALSE(vm().alert());
    EXPECT_FALSE(vm().project().currentRevisionToken());
    EXPECT_FALSE(vm().recording().hasActiveRecordingWork());

    // The counters are read after settling and not right after construction, so a service call
    // that start-up makes late would count as well.
    settle();
    EXPECT_TRUE(importer->inspectCalls().empty());
    EXPECT_TRUE(analyzer->progressiveCalls().empty());
    EXPECT_EQ(recovery->clearCalls(), 0);
    EXPECT_EQ(recovery->loadCalls(), 0);
    EXPECT_EQ(deviceProvider->currentCalls(), 0);
}

// One row of the table. The prepare step sets the starting value, watch then attaches the counter,
// and write makes the changes that are compared with the expected count.
struct AnnouncementCase {
    const char* name;
    std::function<void(EditorViewModel&)> prepare;
    std::function<void(EditorViewModel&)> write;
    std::function<std::unique_ptr<SignalCount>(EditorViewModel*)> watch;
    int expected;
};

// Hides the signal's type behind one function type. Signals of different models have different
// member pointer types, and the table needs a single type for its column.
template <typename Signal>
std::function<std::unique_ptr<SignalCount>(EditorViewModel*)> watching(Signal signal)
{
    // The signal is captured by value because the returned function outlives this call.
    return [signal](EditorViewModel* vm) { return std::make_unique<SignalCount>(vm, signal); };
}

TEST_F(EditorViewModelStateTest, AnnouncesOnlyWritesThatChangeTheValue)
{
    const auto nothing = [](EditorViewModel&) {};
    // NaN is unequal even to itself, so a comparison of old and new never finds it unchanged.
    // After the prepared NaN, two more writes therefore give two announcements.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The rows show three rules. Playhead, zoom, envelope, live samples and the prompt flag are
    // silent when the new value compares equal. Pending action, active capture and alert are
    // announced on each write. The waveform revision advances even when the value behind it is
    // silent: writing an empty envelope over an empty one gives 0 envelope signals and 1 revision
    // signal.
    const std::vector<AnnouncementCase> cases = {
        {"NaN over NaN is announced each time", [nan](EditorViewModel& vm) { vm.preview().setPlayhead(nan); },
         [nan](EditorViewModel& vm) {
             vm.preview().setPlayhead(nan);
             vm.preview().setPlayhead(nan);
         },
         watching(&PreviewModel::playheadChanged), 2},
        {"0.0 over -0.0 is silent", [](EditorViewModel& vm) { vm.preview().setPlayhead(-0.0); },
         [](EditorViewModel& vm) { vm.preview().setPlayhead(0.0); }, watching(&PreviewModel::playheadChanged), 0},
        {"a changed playhead is announced once", nothing, [](EditorViewModel& vm) { vm.preview().setPlayhead(2.5); },
         watching(&PreviewModel::playheadChanged), 1},
        {"an equal zoom is silent", nothing, [](EditorViewModel& vm) { vm.project().setZoom(1.0); },
         watching(&ProjectModel::zoomChanged), 0},
        {"an equal envelope is silent", nothing,
         [](EditorViewModel& vm) { vm.analysis().setEnvelope(WaveformEnvelope::empty()); },
         watching(&AnalysisModel::envelopeChanged), 0},
        {"an equal envelope still advances the waveform revision", nothing,
         [](EditorViewModel& vm) { vm.analysis().setEnvelope(WaveformEnvelope::empty()); },
         watching(&ProjectModel::waveformRevisionChanged), 1},
        {"equal live samples are silent", nothing, [](EditorViewModel& vm) { vm.recording().setLiveSamples({}); },
         watching(&RecordingModel::liveSamplesChanged), 0},
        {"equal live samples still advance the waveform revision", nothing,
         [](EditorViewModel& vm) { vm.recording().setLiveSamples({}); },
         watching(&ProjectModel::waveformRevisionChanged), 1},
        {"the same pending action twice is announced twice", nothing,
         [](EditorViewModel& vm) {
             // The first write goes from no action to ClearProject, the second from ClearProject
             // to ClearProject, and both count.
             Access::setPendingProjectAction(vm, PendingProjectAction{PendingProjectAction::ClearProject{}});
             Access::setPendingProjectAction(vm, PendingProjectAction{PendingProjectAction::ClearProject{}});
         },
         watching(&EditorViewModel::pendingProjectActionChanged), 2},
        {"no capture written over no capture is announced", nothing,
         [](EditorViewModel& vm) { Access::setActiveCapture(vm, nullptr); },
         watching(&RecordingModel::activeCaptureChanged), 1},
        {"the same alert texts twice are two alerts", nothing,
         [](EditorViewModel& vm) {
             vm.setAlert(EditorAlert::make(QStringLiteral("T"), QStringLiteral("M")));
             vm.setAlert(EditorAlert::make(QStringLiteral("T"), QStringLiteral("M")));
         },
         watching(&EditorViewModel::alertChanged), 2},
        {"an equal flag is silent", nothing, [](EditorViewModel& vm) { vm.recovery().setShowsRecoveryPrompt(false); },
         watching(&RecoveryModel::showsRecoveryPromptChanged), 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // A new view model for each row keeps the counts independent of the row order. The zoom
        // row, for example, relies on the initial value 1.0.
        destroyViewModel();
        makeViewModel();
        row.prepare(vm());
        // Attached between the two steps. Counting from the preparation on would give 3 instead of
        // 2 in the NaN row.
        const auto count = row.watch(&vm());
        row.write(vm());
        EXPECT_EQ(count->value(), row.expected);
    }
}

// A silent write is still a write. The two zeros compare equal, so no signal comes, yet the stored
// sign must change. An equality check could not see that, hence signbit.
TEST_F(EditorViewModelStateTest, ZeroOverNegativeZeroStoresPositiveZero)
{
    vm().preview().setPlayhead(-0.0);
    vm().preview().setPlayhead(0.0);
    EXPECT_FALSE(std::signbit(vm().preview().playhead()));
}

TEST_F(EditorViewModelStateTest, WaveformRevisionWrapsToZero)
{
    // The largest value, so that the next step overflows. Unsigned arithmetic defines the result
    // as 0.
    vm().project().setWaveformRevision(std::numeric_limits<std::uint64_t>::max());
    std::vector<std::uint64_t> announced;
    // Connected after the maximum is set, so the list holds only what the two writes below
    // announce.
    QObject::connect(&vm().project(), &ProjectModel::waveformRevisionChanged, &vm(),
                     [&announced](std::uint64_t revision) { announced.push_back(revision); });
    vm().recording().setLiveSamples({WaveformSample(0.5F, 0.25F)});
    EXPECT_EQ(vm().project().waveformRevision(), 0U);
    vm().analysis().setEnvelope(WaveformEnvelope::empty());
    // The live samples take the revision from the maximum to 0, and the equal envelope takes it
    // from 0 to 1. Both models advance the same counter.
    EXPECT_EQ(announced, (std::vector<std::uint64_t>{0, 1}));
}

// One change to the dirty state and what it does to an export that may be present.
struct DirtyCase {
    const char* name;
    bool hasLastExport;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*change)(DirtyState&);
    // Also gives the number of signals: one when the flag becomes true, none when it stays false.
    bool stale;
    // Stands for three answers at once: the export is present, it has a revision, and it is
    // current. It is false in the row without an export because there is nothing to keep.
    bool keepsExport;
};

TEST_F(EditorViewModelStateTest, DirtyObserverWithdrawsTheLastExportWhenTheCurrentRevisionMoves)
{
    // Only markChanged moves the current revision. A session change or persisting leaves it where
    // it was, so the export still matches the project. Without an export, even markChanged leaves
    // the stale flag false, since nothing is withdrawn.
    const std::vector<DirtyCase> cases = {
        {"an export and a change", true, [](DirtyState& s) { s.markChanged(); }, true, false},
        {"an export and a session change", true, [](DirtyState& s) { s.markSessionChanged(); }, false, true},
        {"an export and persisting", true, [](DirtyState& s) { s.markPersisted(); }, false, true},
        {"no export and a change", false, [](DirtyState& s) { s.markChanged(); }, false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        makeViewModel();
        // Seeded before the export is planted, because a revision token exists only with a
        // document. In the other order the export would have no revision to keep.
        seedProject(document(60.0), 30.0);
        if (row.hasLastExport)
            Access::setLastExport(vm(), verification());
        SignalCount staleCount(&vm().project(), &ProjectModel::lastExportIsStaleChanged);
        vm().project().mutateDirty(row.change);
        EXPECT_EQ(vm().project().lastExportIsStale(), row.stale);
        EXPECT_EQ(staleCount.value(), row.stale ? 1 : 0);
        EXPECT_EQ(vm().project().lastExport().has_value(), row.keepsExport);
        EXPECT_EQ(vm().project().lastExportRevision().has_value(), row.keepsExport);
        EXPECT_EQ(vm().project().isLastExportCurrent(), row.keepsExport);
    }
}

// An export stored without a document has no revision, and the project has no token either, so the
// two agree. Once a document is seeded, the project has a token and the export still has none,
// which ends the match.
TEST_F(EditorViewModelStateTest, LastExportWithoutDocumentIsCurrentOnlyWithoutRevision)
{
    Access::setLastExport(vm(), verification());
    EXPECT_TRUE(vm().project().isLastExportCurrent());
    seedProject(document(60.0), 30.0);
    EXPECT_FALSE(vm().project().isLastExportCurrent());
}

TEST_F(EditorViewModelStateTest, RevisionTokenNeedsADocument)
{
    // Changes are counted even while no document is there. The token stays absent, but the count
    // is not lost.
    markChanged();
    markChanged();
    EXPECT_FALSE(vm().project().currentRevisionToken());
    const AudioDocument song = document(60.0);
    seedProject(song, 30.0);
    // The token pairs the document's id with the current revision. It is 2 here, from the two
    // changes made before seeding, so seeding does not reset the count.
    EXPECT_EQ(vm().project().currentRevisionToken(), ProjectRevisionToken(song.id(), 2));
    // A session change does not move the revision in the token, which stays at 2.
    vm().project().mutateDirty([](DirtyState& s) { s.markSessionChanged(); });
    EXPECT_EQ(vm().project().currentRevisionToken(), ProjectRevisionToken(song.id(), 2));
}

TEST_F(EditorViewModelStateTest, PresentErrorIgnoresCancellationAndReplacesOtherwise)
{
    vm().presentError(std::make_exception_ptr(std::runtime_error("Die Datei fehlt.")), QStringLiteral("Titel"));
    ASSERT_TRUE(vm().alert());
    // A copy, because the alert is compared again after later calls that may replace it.
    const EditorAlert first = *vm().alert();
    EXPECT_EQ(first.title, QStringLiteral("Titel"));
    EXPECT_EQ(first.message, QStringLiteral("Die Datei fehlt."));

    // A cancelled operation is not an error to report. The alert already shown must stay as it is,
    // with neither the new title nor a new id.
    vm().presentError(std::make_exception_ptr(Cancelled()), QStringLiteral("Anderer Titel"));
    EXPECT_EQ(vm().alert(), first);

    vm().presentError(std::make_exception_ptr(std::runtime_error("Die Datei fehlt.")), QStringLiteral("Titel"));
    // The texts are the same as before, so only the id shows that a new alert has replaced the old
    // one.
    EXPECT_NE(vm().alert()->id, first.id);
}

TEST_F(EditorViewModelStateTest, PresentErrorShowsTheGermanDescriptionOfTheSystemsErrors)
{
    vm().presentError(std::make_exception_ptr(AudioDocumentError::unsupportedFormat(QStringLiteral("ogg"))),
                      QStringLiteral("Datei kann nicht geöffnet werden"));
    ASSERT_TRUE(vm().alert());
    // Compared with the description of an equal error and not with a copied text, so the wording
    // can change without touching this test.
    EXPECT_EQ(vm().alert()->message, AudioDocumentError::unsupportedFormat(QStringLiteral("ogg")).description());
}

// A capture session can exist while the recording state still reads Idle. The state alone would
// then report no work, so the answer has to take the capture into account.
TEST_F(EditorViewModelStateTest, ActiveCaptureCountsAsRecordingWorkWhileIdle)
{
    Access::setActiveCapture(vm(), std::make_shared<FakeAudioCaptureSession>(AudioSource::systemAudio(), 900.0));
    EXPECT_TRUE(vm().recording().recordingState().is<RecordingState::Idle>());
    EXPECT_TRUE(vm().recording().hasActiveRecordingWork());
}

TEST_F(EditorViewModelStateTest, AbsentUndoActionNameIsTheEmptyText)
{
    // QString compares a null and an empty string as equal, so this settles only that the text is
    // empty.
    EXPECT_EQ(EditorViewModel::undoActionText(std::nullopt), QString());
    EXPECT_EQ(EditorViewModel::undoActionText(QStringLiteral("Auswahldauer ändern")), QStringLiteral("Auswahldauer ändern"));
}

} // namespace
} // namespace belvane::test
