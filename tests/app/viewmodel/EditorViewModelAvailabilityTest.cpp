// Operation availability: a fixed order of blockers per operation, the
// refusal alert, and the derived editing and preview flags.
#include "tests/app/support/EditorViewModelFixture.h"

#include <QDateTime>

#include <functional>

namespace belvane::test {
namespace {

using EditorViewModelAvailabilityTest = EditorViewModelFixture;
using Blocker = ProjectOperationBlocker;
using Op = ProjectOperation;

// The device only fills the recording states that have to carry a source. The tests look at which
// state it is, not at the device in it.
AudioSource microphone()
{
    return AudioSource::inputDevice(FakeAudioDeviceProvider::device(7, QStringLiteral("Mikrofon"), true));
}

// Each call makes a new random id, so two sessions are never the same one. That does no harm here,
// because the expectations compare availability and flags, not sessions.
RecordingSession session()
{
    return RecordingSession(QUuid::createUuid(), microphone(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), 900.0);
}

// The state a row puts the view model in, said in the order of the blockers.
struct State {
    bool isExporting = false;
    bool isImporting = false;
    std::optional<RecordingState> recordingState;
    bool isAnalyzing = false;
    bool hasDocument = false;
    bool hasSelection = false;
    bool isDirty = false;

    // The setters return the state itself so that a row can chain them, as in
    // State().exporting().importing(). The chain works on a temporary, which is copied into the
    // row before it goes.
    State& exporting() { return set(isExporting); }
    State& importing() { return set(isImporting); }
    State& recording(RecordingState state)
    {
        recordingState = std::move(state);
        return *this;
    }
    State& analyzing() { return set(isAnalyzing); }
    State& document() { return set(hasDocument); }
    // A selection cannot exist without a document, so this sets both flags. A row saying
    // State().selection() means a document with a selection, while State().document() alone has
    // none.
    State& selection()
    {
        set(hasDocument);
        return set(hasSelection);
    }
    State& dirty() { return set(isDirty); }

private:
    // Takes one of this object's own flags by reference, which keeps every setter above it to a
    // single expression. Flags can only be switched on, so a row starts from a new State.
    State& set(bool& flag)
    {
        flag = true;
        return *this;
    }
};

struct AvailabilityCase {
    const char* name;
    State state;
    Op operation;
    // Empty means that the operation is available.
    std::optional<Blocker> blocker;
};

TEST_F(EditorViewModelAvailabilityTest, BlockersAreTestedInTheirFixedOrder)
{
    const RecordingState recording = RecordingState::Recording{session()};
    const RecordingState stopping = RecordingState::Stopping{session()};
    const RecordingState requesting = RecordingState::RequestingPermission{microphone()};
    const RecordingState preparing = RecordingState::Preparing{microphone()};
    const RecordingState failed = RecordingState::Failed{RecordingFailure(microphone(), QStringLiteral("x"), std::nullopt)};
    const RecordingState cancelled = RecordingState::Cancelled{std::nullopt};
    // Rows with two causes pin the order: exporting together with importing must answer exporting.
    // Others show that a cause counts only for some operations: an analysis blocks recording and
    // export but neither opening nor clearing. Unexported changes block a new recording, yet not
    // an export, which is the way to get rid of them.
    const std::vector<AvailabilityCase> cases = {
        {"an export blocks opening", State().exporting(), Op::importFile, Blocker::exporting},
        {"exporting wins over importing", State().exporting().importing(), Op::dropFile, Blocker::exporting},
        {"importing blocks a drop", State().importing(), Op::dropFile, Blocker::importing},
        {"importing wins over recording", State().importing().recording(recording), Op::clearProject, Blocker::importing},
        {"recording blocks opening", State().recording(recording), Op::importFile, Blocker::recording},
        {"requesting permission blocks export", State().recording(requesting).document().selection(),
         Op::exportAudio, Blocker::recording},
        {"preparing blocks clearing", State().recording(preparing).document(), Op::clearProject, Blocker::recording},
        {"stopping blocks a new recording", State().recording(stopping), Op::startRecording, Blocker::recording},
        {"a failed recording blocks nothing", State().recording(failed), Op::importFile, std::nullopt},
        {"a cancelled recording blocks nothing", State().recording(cancelled).document(), Op::clearProject,
         std::nullopt},
        {"opening during an analysis", State().analyzing().document(), Op::importFile, std::nullopt},
        {"dropping on a dirty project", State().document().dirty(), Op::dropFile, std::nullopt},
        {"clearing without a document", State(), Op::clearProject, Blocker::noDocument},
        {"clearing during an analysis", State().analyzing().document(), Op::clearProject, std::nullopt},
        {"recording during an analysis of a dirty project", State().analyzing().document().dirty(),
         Op::startRecording, Blocker::analyzing},
        {"recording on a dirty project", State().document().selection().dirty(), Op::startRecording,
         Blocker::unexportedChanges},
        {"recording on a clean project", State().document().selection(), Op::startRecording, std::nullopt},
        {"recording without a document", State(), Op::startRecording, std::nullopt},
        {"analysing wins over no document for export", State().analyzing(), Op::exportAudio, Blocker::analyzing},
        {"export without a document", State(), Op::exportAudio, Blocker::noDocument},
        {"export without a selection", State().document(), Op::exportAudio, Blocker::noSelection},
        {"export of a dirty project", State().document().selection().dirty(), Op::exportAudio, std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a new view model, because the document, the selection, the change mark and
        // the recording state are only ever added below. With a shared one, "clearing without a
        // document" would find the document of the row before it.
        destroyViewModel();
        makeViewModel();
        const AudioDocument song = document(60.0);
        if (row.state.hasDocument)
            vm().project().setDocument(song);
        // The selection covers the first 30 of 60 seconds and is set after its document, the order
        // in which a user would reach this state.
        if (row.state.hasSelection)
            vm().project().setSelection(selection(0.0, 30.0, 60.0));
        if (row.state.isDirty)
            markChanged();
        if (row.state.recordingState)
            Access::setRecordingState(vm(), *row.state.recordingState);
        // The three flags are written directly, false included, so no analysis, import or export
        // really runs and nothing has to settle before the check.
        Access::setAnalyzing(vm(), row.state.isAnalyzing);
        Access::setImporting(vm(), row.state.isImporting);
        Access::setExporting(vm(), row.state.isExporting);

        const ProjectOperationAvailability expected = row.blocker
            ? ProjectOperationAvailability::blocked(*row.blocker)
            : ProjectOperationAvailability::available();
        EXPECT_EQ(vm().availability(row.operation), expected);
    }
}

TEST_F(EditorViewModelAvailabilityTest, RefusalAlertCarriesTheBlockersMessage)
{
    seedProject(document(60.0), 30.0);
    markChanged();

    // The last argument waives the block for unexported changes. With true the changed project
    // passes and no alert appears; with false the same state is refused.
    EXPECT_TRUE(Access::ensureOperationAvailable(vm(), Op::startRecording, true));
    EXPECT_FALSE(vm().alert());

    EXPECT_FALSE(Access::ensureOperationAvailable(vm(), Op::startRecording, false));
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aktion gerade nicht möglich"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Exportiere oder verwirf zuerst den aktuellen Ausschnitt."));

    // The waiver covers unexported changes only, so a running export refuses even with true. The
    // new alert replaces the one from the refusal before, which nobody dismissed.
    Access::setExporting(vm(), true);
    EXPECT_FALSE(Access::ensureOperationAvailable(vm(), Op::startRecording, true));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Warte, bis der Export abgeschlossen ist, oder brich ihn ab."));
}

TEST_F(EditorViewModelAvailabilityTest, EveryBlockerHasItsFixedMessage)
{
    // The texts are written out here and asked for by blocker, without building a state for each,
    // so a changed wording fails exactly the row it belongs to.
    const std::vector<std::pair<Blocker, QString>> messages = {
        {Blocker::noDocument, QStringLiteral("Öffne oder nimm zuerst eine Audiodatei auf.")},
        {Blocker::noSelection, QStringLiteral("Lege zuerst einen gültigen Ausschnitt fest.")},
        {Blocker::importing, QStringLiteral("Warte, bis die Audiodatei geöffnet wurde.")},
        {Blocker::analyzing, QStringLiteral("Warte, bis die Audiodatei analysiert wurde.")},
        {Blocker::recording, QStringLiteral("Beende zuerst die laufende Aufnahme.")},
        {Blocker::exporting, QStringLiteral("Warte, bis der Export abgeschlossen ist, oder brich ihn ab.")},
        {Blocker::unexportedChanges, QStringLiteral("Exportiere oder verwirf zuerst den aktuellen Ausschnitt.")},
    };
    for (const auto& [blocker, message] : messages)
        EXPECT_EQ(Access::refusalMessage(blocker), message);
}

TEST_F(EditorViewModelAvailabilityTest, EditingIgnoresSelectionAndAnalysisButPreviewNeedsBoth)
{
    EXPECT_FALSE(vm().canEditSelection());
    vm().project().setDocument(document(60.0));
    // An analysis without a selection: editing is allowed, since the user may set the range while
    // the waveform is still being computed, but preview is not.
    Access::setAnalyzing(vm(), true);
    EXPECT_TRUE(vm().canEditSelection());
    EXPECT_FALSE(vm().canPreview());

    vm().project().setSelection(selection(0.0, 30.0, 60.0));
    EXPECT_FALSE(vm().canPreview());
    // Counting starts once the document and the selection are in place and preview is still
    // blocked by the analysis. The one expected signal is therefore the flip to true when the
    // analysis ends.
    SignalCount previewFlips(&vm(), &EditorViewModel::canPreviewChanged);
    Access::setAnalyzing(vm(), false);
    EXPECT_TRUE(vm().canPreview());
    EXPECT_EQ(previewFlips.value(), 1);

    // An import takes away both abilities, although the document and the selection are still
    // there.
    Access::setImporting(vm(), true);
    EXPECT_FALSE(vm().canEditSelection());
    EXPECT_FALSE(vm().canPreview());
}

TEST_F(EditorViewModelAvailabilityTest, TransitionMeansStartingOrStopping)
{
    // A running recording is steady and so not a transition. Only asking for permission, preparing
    // and stopping are, as the states that lead into a recording or out of it.
    const std::vector<std::pair<RecordingState, bool>> cases = {
        {RecordingState::Idle{}, false},
        {RecordingState::RequestingPermission{microphone()}, true},
        {RecordingState::Preparing{microphone()}, true},
        {RecordingState::Recording{session()}, false},
        {RecordingState::Stopping{session()}, true},
        {RecordingState::Cancelled{microphone()}, false},
    };
    for (const auto& [state, inTransition] : cases) {
        SCOPED_TRACE(state.caseName().toStdString());
        // One view model serves all rows here, because each row overwrites the whole recording
        // state and nothing else is changed.
        Access::setRecordingState(vm(), state);
        EXPECT_EQ(vm().isRecordingInTransition(), inTransition);
        EXPECT_EQ(vm().canEditSelection(), false) << "no document";
    }
}

TEST_F(EditorViewModelAvailabilityTest, AvailabilityIsAnnouncedWhenItFlips)
{
    std::vector<ProjectOperation> flipped;
    QObject::connect(&vm(), &EditorViewModel::availabilityChanged, &vm(),
                     [&flipped](ProjectOperation operation, const ProjectOperationAvailability&) { flipped.push_back(operation); });
    // Opening a file and starting a recording are missing from the expected list, as both were
    // available before the document came and still are. Clearing moves from noDocument to
    // available.
    vm().project().setDocument(document(60.0));
    // Export moves from noDocument to noSelection: a different answer, announced.
    EXPECT_EQ(flipped, (std::vector<ProjectOperation>{Op::clearProject, Op::exportAudio}));
    // Emptied so that the next check sees the selection's effect alone. Export goes from
    // noSelection to available, while clearing keeps its answer and is not announced again.
    flipped.clear();
    vm().project().setSelection(selection(0.0, 30.0, 60.0));
    EXPECT_EQ(flipped, (std::vector<ProjectOperation>{Op::exportAudio}));
}

} // namespace
} // namespace belvane::test
