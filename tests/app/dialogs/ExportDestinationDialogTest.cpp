// The save dialog behind the view model's destination seam: its texts per file
// type, the extension rule, a typed folder name, cancelling, and the waiting
// caller resumed exactly once, also when the window goes first.
#include "BelvaneApp/dialogs/DialogDestinationChooser.h"
#include "BelvaneApp/dialogs/ExportDestinationDialog.h"
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace belvane {
namespace {

using test::RunningTask;
using test::waitUntil;

// The rule adds to a name and does not replace: Song.mp3 becomes Song.mp3.m4r, and a trailing dot
// stays, which gives Song..m4a. Upper and lower case count as equal, so X.M4R is kept as typed. An
// empty path stays empty and does not turn into a file named just ".m4a".
TEST(ExportDestinationDialogLookTest, TheRequiredExtensionIsAppendedUnlessTheNameEndsInIt)
{
    const struct {
        const char* path;
        const char* extension;
        const char* expected;
    } rows[] = {
        {"/t/Song.m4r", "m4r", "/t/Song.m4r"},
        {"/t/X.M4R", "m4r", "/t/X.M4R"},
        {"/t/Song.mp3", "m4r", "/t/Song.mp3.m4r"},
        {"/t/Song.m4a", "m4r", "/t/Song.m4a.m4r"},
        {"/t/Song", "m4a", "/t/Song.m4a"},
        {"/t/Song.", "m4a", "/t/Song..m4a"},
        {"/t/Ton.M4a", "m4a", "/t/Ton.M4a"},
        {"", "m4a", ""},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ExportDestinationDialog::withRequiredExtension(QString::fromUtf8(row.path), QString::fromUtf8(row.extension)),
                  QString::fromUtf8(row.expected))
            << row.path;
}

// Holds a shown parent window, a scratch folder and the dialog opened last. A test starts
// choose(), acts on `dialog` while the task is suspended, and then waits until the task is done.
class ExportDestinationDialogTest : public testing::Test {
protected:
    ExportDestinationDialogTest()
    {
        test::useFixedViewLook();
        window.resize(760, 540);
        window.show();
        directory = test::scratchDirectory(QStringLiteral("save-panel"));
    }
    // The observer runs while the task starts, before it first suspends. `dialog` is therefore set
    // as soon as choose() has returned, and the tests check it without running the event loop.
    QCoro::Task<std::optional<QUrl>> choose(ExportFileType type, QWidget* parent)
    {
        return chooseDestination(type, QStringLiteral("Song"), parent, directory,
                                 [this](QFileDialog* opened) { dialog = opened; });
    }

    QWidget window;
    QString directory;
    // Becomes null by itself when the dialog is deleted, which lets a test ask whether the dialog
    // is gone.
    QPointer<QFileDialog> dialog;
};

TEST_F(ExportDestinationDialogTest, EachFileTypeHasItsTitlePromptMessageAndName)
{
    const struct {
        ExportFileType type;
        const char* title;
        const char* prompt;
        const char* name;
    } rows[] = {
        {ExportFileType::ringtone, "Klingeltondatei exportieren", "Exportieren", "Song.m4r"},
        {ExportFileType::garageBand, "Für iPhone vorbereiten", "Vorbereiten", "Song.m4a"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        RunningTask<std::optional<QUrl>> answer(choose(row.type, &window));
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(row.title));
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QString::fromUtf8(row.prompt));
        // The cast relies on the opened dialog being an ExportDestinationDialog, since QFileDialog
        // has no message(). The expected message comes from the same table the program uses, so
        // this checks that it arrives, not how it is worded.
        EXPECT_EQ(static_cast<ExportDestinationDialog*>(dialog.data())->message(), exportDestinationTexts(row.type).message);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->parentWidget(), &window);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(dialog->selectedFiles().size(), 1);
        EXPECT_EQ(QFileInfo(dialog->selectedFiles().front()).fileName(), QString::fromUtf8(row.name));
        // The name field of Qt's own dialog has this object name. A native dialog has no such
        // child, so the DontUseNativeDialog option checked above is a condition for this lookup.
        const auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->selectedText(), QStringLiteral("Song")) << "typing keeps the extension";
        dialog->reject();
        ASSERT_TRUE(waitUntil([&] { return answer.done; }));
        // Two optionals are nested here: the outer one holds the task's result, the inner one the
        // user's choice, which is empty after a cancel.
        EXPECT_FALSE(*answer.value) << "cancel chooses nothing";
    }
}

TEST_F(ExportDestinationDialogTest, AnotherExtensionGetsTheRequiredOneAppended)
{
    const struct {
        const char* typed;
        const char* written;
    } rows[] = {{"Song.mp3", "Song.mp3.m4r"}, {"Eigener Ton", "Eigener Ton.m4r"}, {"X.M4R", "X.M4R"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        RunningTask<std::optional<QUrl>> answer(choose(ExportFileType::ringtone, &window));
        ASSERT_TRUE(dialog);
        dialog->selectFile(QString::fromUtf8(row.typed));
        // accept() is a protected slot of QFileDialog, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog.data(), "accept");
        ASSERT_TRUE(waitUntil([&] { return answer.done; }));
        ASSERT_TRUE(*answer.value);
        EXPECT_EQ(**answer.value, QUrl::fromLocalFile(directory + QLatin1Char('/') + QString::fromUtf8(row.written)));
    }
}

// Typed into the name field and answered with Return, as a user does.
TEST_F(ExportDestinationDialogTest, ATypedFolderNameOpensTheFolderAndTheNextNameIsSavedInIt)
{
    // The folder has to exist before Return is pressed, and it lies in the directory the dialog
    // opens in, so that its bare name finds it.
    ASSERT_TRUE(QDir(directory).mkpath(QStringLiteral("Klingeltoene")));
    const QString folder = QDir(directory).filePath(QStringLiteral("Klingeltoene"));
    RunningTask<std::optional<QUrl>> answer(choose(ExportFileType::ringtone, &window));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    const auto typeAndReturn = [name](const QString& text) {
        name->setFocus();
        // Selecting the whole text makes the keys replace it, the suggested extension included.
        name->selectAll();
        QTest::keyClicks(name, text);
        QTest::keyClick(name, Qt::Key_Return);
        QTest::qWait(30);
    };

    // The folder has to be recognised before the extension is added: Klingeltoene.m4r would name a
    // new file beside it, and the dialog would close with that as its answer.
    typeAndReturn(QStringLiteral("Klingeltoene"));
    EXPECT_FALSE(answer.done) << "a folder is opened, not saved as a file";
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder).absolutePath());
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral(".m4r")));

    // The name now counts from the opened folder, and the extension rule applies again, which
    // gives Klingeltoene/Ton.m4r.
    typeAndReturn(QStringLiteral("Ton"));
    ASSERT_TRUE(waitUntil([&] { return answer.done; }));
    ASSERT_TRUE(*answer.value);
    EXPECT_EQ(QFileInfo((*answer.value)->toLocalFile()).absolutePath(), QDir(folder).absolutePath());
    EXPECT_EQ(QFileInfo((*answer.value)->toLocalFile()).fileName(), QStringLiteral("Ton.m4r"));
}

TEST_F(ExportDestinationDialogTest, ADestroyedWindowResumesTheCallerOnceWithNothing)
{
    // On the heap, so that the test can destroy the window while the task is still waiting.
    auto parent = std::make_unique<QWidget>(nullptr, Qt::Window);
    parent->show();
    int resumed = 0;
    // The counter and the result come in as parameters because a coroutine copies its parameters
    // into its own frame, while captures would stay in the lambda object. The count is what would
    // reveal a second resumption, which a mere done flag hides.
    const auto count = [](QCoro::Task<std::optional<QUrl>> task, int* counter,
                          std::optional<std::optional<QUrl>>* result) -> QCoro::Task<> {
        *result = co_await std::move(task);
        ++*counter;
    };
    // The outer optional stays empty until the caller has been resumed, so "not answered yet"
    // differs from "answered with nothing".
    std::optional<std::optional<QUrl>> result;
    QCoro::Task<> counting = count(choose(ExportFileType::garageBand, parent.get()), &resumed, &result);
    ASSERT_TRUE(dialog);
    // Deletes the dialog too, as a child of the window. The waiting caller has to be resumed all
    // the same, or it would hang for good.
    parent.reset();
    ASSERT_TRUE(waitUntil([&] { return resumed > 0; }));
    EXPECT_FALSE(dialog);
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    // Gives a second, late resumption the chance to happen before the final count.
    QCoreApplication::processEvents();
    EXPECT_EQ(resumed, 1);
}

TEST_F(ExportDestinationDialogTest, WithoutAWindowTheDialogIsApplicationModal)
{
    // The first argument is asked for the parent window; here it has none to offer. Window
    // modality needs a parent to block, so the dialog blocks the whole application.
    DialogDestinationChooser bridge([] { return nullptr; }, directory);
    bridge.setDialogObserver([this](QFileDialog* opened) { dialog = opened; });
    RunningTask<std::optional<QUrl>> answer(bridge.chooseExportDestination(QStringLiteral("Song"), ExportFileType::ringtone));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    // Nothing was typed, so the suggested name is taken: Song with .m4r added.
    QMetaObject::invokeMethod(dialog.data(), "accept");
    ASSERT_TRUE(waitUntil([&] { return answer.done; }));
    ASSERT_TRUE(*answer.value);
    EXPECT_EQ(**answer.value, QUrl::fromLocalFile(directory + QStringLiteral("/Song.m4r")));
    // No parent will delete this dialog, so it has to delete itself. Qt does not carry out such
    // deferred deletions in a plain processEvents() call, hence the explicit sending in each
    // round.
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !dialog;
    })) << "the dialog goes once answered";
}

} // namespace
} // namespace belvane
