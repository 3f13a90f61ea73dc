// The debounced recovery save: one save 0.45 s after the last change, none
// when the project moved on meanwhile, a clear for a clean project.
#include "tests/app/support/EditorViewModelFixture.h"

#include <stdexcept>

using namespace std::chrono_literals;

namespace belvane::test {
namespace {

// The debounce clock moves when a test calls scheduler->advance, so the due time can be checked to
// the millisecond without real waiting. What the wait led to is read from the calls the recovery
// store has recorded.
class EditorViewModelRecoveryTest : public EditorViewModelFixture {
protected:
    // A change as the edits make it: a new revision, then the save request.
    void change()
    {
        markChanged();
        vm().recovery().scheduleRecoverySave();
    }

    // Runs the immediate save to its end and hands back its answer. The coroutine writes into the
    // local result by reference, so settle() has to come before the return. If the save had not
    // finished by then, the answer would stay false.
    bool saveNow()
    {
        bool result = false;
        // The view model and the output go in as parameters, not captures: a coroutine keeps its
        // parameters in its own frame, while the captures of this temporary lambda would be gone
        // after the statement.
        [](EditorViewModel& vm, bool& out) -> QCoro::Task<> { out = co_await vm.recovery().saveRecoveryNow(); }(vm(), result);
        settle();
        return result;
    }
};

TEST_F(EditorViewModelRecoveryTest, SavesOnce450MillisecondsAfterTheLastChange)
{
    const AudioDocument song = document(60.0);
    seedProject(song, 30.0);
    change();
    // The first change would be due at 450 ms. The second, at 300 ms, moves that to 750 ms.
    // Advancing 449 ms reaches 749 ms, past the first due time, so a first timer left running
    // would show up as a save here. One more millisecond makes it 750.
    scheduler->advance(300ms);
    change();
    scheduler->advance(449ms);
    EXPECT_TRUE(recovery->saveCalls().empty());
    scheduler->advance(1ms);
    ASSERT_EQ(recovery->saveCalls().size(), 1U);
    scheduler->advance(5s);
    EXPECT_EQ(recovery->saveCalls().size(), 1U);

    const ProjectSnapshot& snapshot = recovery->saveCalls()[0];
    EXPECT_EQ(snapshot.schemaVersion, ProjectSnapshot::currentSchemaVersion);
    // A user's file is stored as a bookmark and a recording as a relative name. A snapshot written
    // here carries one of the two, which is why the recording path must be empty.
    EXPECT_EQ(snapshot.sourceBookmark, song.url().toLocalFile().toUtf8());
    EXPECT_FALSE(snapshot.temporaryRecordingRelativePath);
    EXPECT_EQ(snapshot.displayName, song.displayName());
    EXPECT_EQ(snapshot.sourceDuration, 60.0);
    EXPECT_EQ(snapshot.selection, selection(0.0, 30.0, 60.0));
    EXPECT_EQ(snapshot.exportConfiguration, ExportConfiguration::standard());
    EXPECT_FALSE(snapshot.loopEnabled);
    EXPECT_FALSE(snapshot.captureMix);
    EXPECT_EQ(bookmarks->calls, std::vector<QUrl>{song.url()});
    EXPECT_EQ(recovery->clearCalls(), 0);
}

TEST_F(EditorViewModelRecoveryTest, RecordingIsNamedByItsBareFileName)
{
    const AudioDocument recording = document(12.0, true);
    seedProject(recording, 12.0);
    vm().project().setLoopEnabled(true);
    change();
    scheduler->advance(450ms);
    ASSERT_EQ(recovery->saveCalls().size(), 1U);
    const ProjectSnapshot& snapshot = recovery->saveCalls()[0];
    // The name is stored without its folder, and no bookmark is requested for a recording.
    EXPECT_EQ(snapshot.temporaryRecordingRelativePath, recording.url().fileName());
    EXPECT_FALSE(snapshot.sourceBookmark);
    EXPECT_TRUE(snapshot.loopEnabled);
    EXPECT_TRUE(bookmarks->calls.empty());
}

TEST_F(EditorViewModelRecoveryTest, ChangeDuringTheWaitWithoutItsOwnSaveWritesNothing)
{
    seedProject(document(60.0), 30.0);
    change();
    scheduler->advance(200ms);
    // This moves the revision on without a new request. The save from change() still comes due at
    // 450 ms, finds a revision other than the one it was scheduled for and gives up. It must not
    // clear either, because the project does hold unexported work.
    markChanged();
    scheduler->advance(1s);
    EXPECT_TRUE(recovery->saveCalls().empty());
    EXPECT_EQ(recovery->clearCalls(), 0);
}

struct ClearCase {
    const char* name;
    bool document;
    bool selection;
    bool dirty;
};

TEST_F(EditorViewModelRecoveryTest, ProjectWithoutUnexportedWorkClearsTheStore)
{
    const std::vector<ClearCase> cases = {
        {"a clean project", true, true, false},
        {"no document", false, false, true},
        {"no selection", true, false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        makeViewModel();
        // The store outlives the view model that each row rebuilds, so its counter keeps growing
        // and only the difference tells about this row.
        const int clearsBefore = recovery->clearCalls();
        const AudioDocument song = document(60.0);
        if (row.document)
            vm().project().setDocument(song);
        if (row.selection)
            vm().project().setSelection(selection(0.0, 30.0, 60.0));
        if (row.dirty)
            markChanged();
        vm().recovery().scheduleRecoverySave();
        scheduler->advance(450ms);
        EXPECT_EQ(recovery->clearCalls(), clearsBefore + 1);
        EXPECT_TRUE(recovery->saveCalls().empty());
        EXPECT_FALSE(vm().alert());
    }
}

TEST_F(EditorViewModelRecoveryTest, SessionChangeAfterAnExportClearsInsteadOfWriting)
{
    seedProject(document(60.0), 30.0);
    // The order matters: the change is persisted first, and only then is the session marked as
    // changed. What is left is a session change without unexported work, and that counts as clean
    // for the store.
    vm().project().mutateDirty([](DirtyState& s) {
        s.markChanged();
        s.markPersisted();
        s.markSessionChanged();
    });
    vm().recovery().scheduleRecoverySave();
    scheduler->advance(450ms);
    EXPECT_EQ(recovery->clearCalls(), 1);
    EXPECT_TRUE(recovery->saveCalls().empty());
}

struct FailureCase {
    const char* name;
    bool dirty;
    bool bookmarkFails;
    QString title;
};

TEST_F(EditorViewModelRecoveryTest, FailuresAreShownUnderTheirTitles)
{
    // The dirty flag picks the path: a dirty project saves and a clean one clears, and each path
    // has its own title. A failing bookmark counts as a failed save.
    const std::vector<FailureCase> cases = {
        {"the store cannot save", true, false, QStringLiteral("Wiederherstellung konnte nicht gesichert werden")},
        {"the bookmark cannot be made", true, true, QStringLiteral("Wiederherstellung konnte nicht gesichert werden")},
        {"the store cannot clear", false, false, QStringLiteral("Wiederherstellung konnte nicht bereinigt werden")},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        destroyViewModel();
        makeViewModel();
        seedProject(document(60.0), 30.0);
        if (row.dirty)
            markChanged();
        bookmarks->fails = row.bookmarkFails;
        const std::runtime_error failure("Kein Speicherplatz.");
        // Both scripts get the error, although a row takes only one of the two paths. The unused
        // error is thrown away at the end of the loop, or it would strike in the next row.
        recovery->saveResults().pushError(failure);
        recovery->clearResults().pushError(failure);

        EXPECT_FALSE(saveNow());
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, row.title);
        // A failed bookmark brings its own text, so only its title is compared.
        if (!row.bookmarkFails) {
            EXPECT_EQ(vm().alert()->message, QStringLiteral("Kein Speicherplatz."));
        }
        recovery->saveResults() = Script<void>("save");
        recovery->clearResults() = Script<void>("clear");
    }
}

TEST_F(EditorViewModelRecoveryTest, SaveNowReplacesTheWaitingSave)
{
    seedProject(document(60.0), 30.0);
    change();
    EXPECT_TRUE(saveNow());
    EXPECT_EQ(recovery->saveCalls().size(), 1U);
    // The immediate save also drops the waiting task. If that were still alive, the following
    // second would bring a second save call.
    EXPECT_FALSE(Access::task(vm(), Access::Task::recoverySave));
    scheduler->advance(1s);
    EXPECT_EQ(recovery->saveCalls().size(), 1U);
    EXPECT_TRUE(recovery->stored());
}

TEST_F(EditorViewModelRecoveryTest, SaveNowOfAChangedProjectIsRefusedWithoutWriting)
{
    seedProject(document(60.0), 30.0);
    markChanged();
    // Starts as true, so that false at the end proves the coroutine ran and refused.
    bool result = true;
    // Taken between two changes, so the token is one revision behind when the save compares it
    // with the project.
    const auto stale = vm().project().currentRevisionToken();
    markChanged();
    [](EditorViewModel& vm, std::optional<ProjectRevisionToken> token, bool& out) -> QCoro::Task<> {
        out = co_await Access::persistRecoverySnapshot(vm, token);
    }(vm(), stale, result);
    settle();
    EXPECT_FALSE(result);
    EXPECT_TRUE(recovery->saveCalls().empty());
    // Being overtaken by a newer change is not an error, so the user sees nothing.
    EXPECT_FALSE(vm().alert());
}

} // namespace
} // namespace belvane::test
