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

ExportVerification verification()
{
    return ExportVerification(QUrl::fromLocalFile(QStringLiteral("/out/ton.m4r")), 30.0, QStringLiteral("AAC"), 44100.0, 2,
                              256000, 960000, true);
}

TEST_F(EditorViewModelStateTest, StartsEmptyAndCallsNoService)
{
    EXPECT_FALSE(vm().document());
    EXPECT_EQ(vm().envelope(), WaveformEnvelope::empty());
    EXPECT_FALSE(vm().selection());
    EXPECT_EQ(vm().activeBoundary(), SelectionBoundary::start);
    EXPECT_EQ(vm().zoom(), 1.0);
    EXPECT_EQ(vm().exportConfiguration(), ExportConfiguration::standard());
    EXPECT_EQ(vm().dirtyState(), DirtyState(0, 0, 0));
    EXPECT_EQ(vm().recordingState(), RecordingState(RecordingState::Idle{}));
    EXPECT_EQ(vm().waveformRevision(), 0U);
    EXPECT_FALSE(vm().alert());
    EXPECT_FALSE(vm().currentRevisionToken());
    EXPECT_FALSE(vm().hasActiveRecordingWork());

    settle();
    EXPECT_TRUE(importer->inspectCalls().empty());
    EXPECT_TRUE(analyzer->progressiveCalls().empty());
    EXPECT_EQ(recovery->clearCalls(), 0);
    EXPECT_EQ(recovery->loadCalls(), 0);
    EXPECT_EQ(deviceProvider->currentCalls(), 0);
}

struct AnnouncementCase {
    const char* name;
    std::function<void(EditorViewModel&)> prepare;
    std::function<void(EditorViewModel&)> write;
    std::function<std::unique_ptr<SignalCount>(EditorViewModel*)> watch;
    int expected;
};

template <typename Signal>
std::function<std::unique_ptr<SignalCount>(EditorViewModel*)> watching(Signal signal)
{
    return [signal](EditorViewModel* vm) { return std::make_unique<SignalCount>(vm, signal); };
}

TEST_F(EditorViewModelStateTest, AnnouncesOnlyWritesThatChangeTheValue)
{
    const auto nothing = [](EditorViewModel&) {};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<AnnouncementCase> cases = {
        {"NaN over NaN is announced each time", [nan](EditorViewModel& vm) { Access::setPlayhead(vm, nan); },
         [nan](EditorViewModel& vm) {
             Access::setPlayhead(vm, nan);
             Access::setPlayhead(vm, nan);
         },
         watching(&EditorViewModel::playheadChanged), 2},
        {"0.0 over -0.0 is silent", [](EditorViewModel& vm) { Access::setPlayhead(vm, -0.0); },
         [](EditorViewModel& vm) { Access::setPlayhead(vm, 0.0); }, watching(&EditorViewModel::playheadChanged), 0},
        {"a changed playhead is announced once", nothing, [](EditorViewModel& vm) { Access::setPlayhead(vm, 2.5); },
         watching(&EditorViewModel::playheadChanged), 1},
        {"an equal zoom is silent", nothing, [](EditorViewModel& vm) { vm.setZoom(1.0); },
         watching(&EditorViewModel::zoomChanged), 0},
        {"an equal envelope is silent", nothing,
         [](EditorViewModel& vm) { Access::setEnvelope(vm, WaveformEnvelope::empty()); },
         watching(&EditorViewModel::envelopeChanged), 0},
        {"an equal envelope still advances the waveform revision", nothing,
         [](EditorViewModel& vm) { Access::setEnvelope(vm, WaveformEnvelope::empty()); },
         watching(&EditorViewModel::waveformRevisionChanged), 1},
        {"equal live samples are silent", nothing, [](EditorViewModel& vm) { Access::setLiveSamples(vm, {}); },
         watching(&EditorViewModel::liveSamplesChanged), 0},
        {"equal live samples still advance the waveform revision", nothing,
         [](EditorViewModel& vm) { Access::setLiveSamples(vm, {}); },
         watching(&EditorViewModel::waveformRevisionChanged), 1},
        {"the same pending action twice is announced twice", nothing,
         [](EditorViewModel& vm) {
             Access::setPendingProjectAction(vm, PendingProjectAction{PendingProjectAction::ClearProject{}});
             Access::setPendingProjectAction(vm, PendingProjectAction{PendingProjectAction::ClearProject{}});
         },
         watching(&EditorViewModel::pendingProjectActionChanged), 2},
        {"no capture written over no capture is announced", nothing,
         [](EditorViewModel& vm) { Access::setActiveCapture(vm, nullptr); },
         watching(&EditorViewModel::activeCaptureChanged), 1},
        {"the same alert texts twice are two alerts", nothing,
         [](EditorViewModel& vm) {
             vm.setAlert(EditorAlert::make(QStringLiteral("T"), QStringLiteral("M")));
             vm.setAlert(EditorAlert::make(QStringLiteral("T"), QStringLiteral("M")));
         },
         watching(&EditorViewModel::alertChanged), 2},
        {"an equal flag is silent", nothing, [](EditorViewModel& vm) { vm.setShowsRecoveryPrompt(false); },
         watching(&EditorViewModel::showsRecoveryPromptChanged), 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        makeViewModel();
        row.prepare(vm());
        const auto count = row.watch(&vm());
        row.write(vm());
        EXPECT_EQ(count->value(), row.expected);
    }
}

TEST_F(EditorViewModelStateTest, ZeroOverNegativeZeroStoresPositiveZero)
{
    Access::setPlayhead(vm(), -0.0);
    Access::setPlayhead(vm(), 0.0);
    EXPECT_FALSE(std::signbit(vm().playhead()));
}

TEST_F(EditorViewModelStateTest, WaveformRevisionWrapsToZero)
{
    Access::setWaveformRevision(vm(), std::numeric_limits<std::uint64_t>::max());
    std::vector<std::uint64_t> announced;
    QObject::connect(&vm(), &EditorViewModel::waveformRevisionChanged, &vm(),
                     [&announced](std::uint64_t revision) { announced.push_back(revision); });
    Access::setLiveSamples(vm(), {WaveformSample(0.5F, 0.25F)});
    EXPECT_EQ(vm().waveformRevision(), 0U);
    Access::setEnvelope(vm(), WaveformEnvelope::empty());
    EXPECT_EQ(announced, (std::vector<std::uint64_t>{0, 1}));
}

struct DirtyCase {
    const char* name;
    bool hasLastExport;
    void (*change)(DirtyState&);
    bool stale;
    bool keepsExport;
};

TEST_F(EditorViewModelStateTest, DirtyObserverWithdrawsTheLastExportWhenTheCurrentRevisionMoves)
{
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
        seedProject(document(60.0), 30.0);
        if (row.hasLastExport)
            Access::setLastExport(vm(), verification());
        SignalCount staleCount(&vm(), &EditorViewModel::lastExportIsStaleChanged);
        Access::mutateDirty(vm(), row.change);
        EXPECT_EQ(vm().lastExportIsStale(), row.stale);
        EXPECT_EQ(staleCount.value(), row.stale ? 1 : 0);
        EXPECT_EQ(vm().lastExport().has_value(), row.keepsExport);
        EXPECT_EQ(Access::lastExportRevision(vm()).has_value(), row.keepsExport);
        EXPECT_EQ(vm().isLastExportCurrent(), row.keepsExport);
    }
}

TEST_F(EditorViewModelStateTest, LastExportWithoutDocumentIsCurrentOnlyWithoutRevision)
{
    Access::setLastExport(vm(), verification());
    EXPECT_TRUE(vm().isLastExportCurrent());
    seedProject(document(60.0), 30.0);
    EXPECT_FALSE(vm().isLastExportCurrent());
}

TEST_F(EditorViewModelStateTest, RevisionTokenNeedsADocument)
{
    markChanged();
    markChanged();
    EXPECT_FALSE(vm().currentRevisionToken());
    const AudioDocument song = document(60.0);
    seedProject(song, 30.0);
    EXPECT_EQ(vm().currentRevisionToken(), ProjectRevisionToken(song.id(), 2));
    Access::mutateDirty(vm(), [](DirtyState& s) { s.markSessionChanged(); });
    EXPECT_EQ(vm().currentRevisionToken(), ProjectRevisionToken(song.id(), 2));
}

TEST_F(EditorViewModelStateTest, PresentErrorIgnoresCancellationAndReplacesOtherwise)
{
    vm().presentError(std::make_exception_ptr(std::runtime_error("Die Datei fehlt.")), QStringLiteral("Titel"));
    ASSERT_TRUE(vm().alert());
    const EditorAlert first = *vm().alert();
    EXPECT_EQ(first.title, QStringLiteral("Titel"));
    EXPECT_EQ(first.message, QStringLiteral("Die Datei fehlt."));

    vm().presentError(std::make_exception_ptr(Cancelled()), QStringLiteral("Anderer Titel"));
    EXPECT_EQ(vm().alert(), first);

    vm().presentError(std::make_exception_ptr(std::runtime_error("Die Datei fehlt.")), QStringLiteral("Titel"));
    EXPECT_NE(vm().alert()->id, first.id);
}

TEST_F(EditorViewModelStateTest, PresentErrorShowsTheGermanDescriptionOfTheSystemsErrors)
{
    vm().presentError(std::make_exception_ptr(AudioDocumentError::unsupportedFormat(QStringLiteral("ogg"))),
                      QStringLiteral("Datei kann nicht geöffnet werden"));
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->message, AudioDocumentError::unsupportedFormat(QStringLiteral("ogg")).description());
}

TEST_F(EditorViewModelStateTest, ActiveCaptureCountsAsRecordingWorkWhileIdle)
{
    Access::setActiveCapture(vm(), std::make_shared<FakeAudioCaptureSession>(AudioSource::systemAudio(), 900.0));
    EXPECT_TRUE(vm().recordingState().is<RecordingState::Idle>());
    EXPECT_TRUE(vm().hasActiveRecordingWork());
}

TEST_F(EditorViewModelStateTest, AbsentUndoActionNameIsTheEmptyText)
{
    EXPECT_EQ(EditorViewModel::undoActionText(std::nullopt), QString());
    EXPECT_EQ(EditorViewModel::undoActionText(QStringLiteral("Auswahldauer ändern")), QStringLiteral("Auswahldauer ändern"));
}

} // namespace
} // namespace belvane::test
