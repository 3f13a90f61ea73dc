// The window's dialogs and file intake: drops, the open dialog, the view
// model's alerts, the unsaved-changes question with its save dialog, and the
// recovery prompt, one at a time.
#include "BelvaneApp/dialogs/EditorQuestions.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/window/PresentationCoordinator.h"
#include "BelvaneApp/dialogs/QuestionDialog.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ParkedAction.h"
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/support/RowNames.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

namespace belvane::test {
namespace {

using OpenPanelResult = PresentationCoordinator::OpenPanelResult;

// A free coroutine takes its own copy of the result into its frame. A lambda that was a coroutine
// itself would read its captures from the lambda object, which may be gone when the task resumes.
QCoro::Task<OpenPanelResult> answerOpenPanel(OpenPanelResult result)
{
    co_return result;
}

// The window works on the fixture's view model with fakes for files, permissions and export behind
// it. The helpers act as the user does, with drops, clicks and keys, and look for the dialog
// afresh each time.
class EditorWindowDialogsTest : public EditorViewModelFixture {
protected:
    EditorWindowDialogsTest()
    {
        useFixedViewLook();
        window->resize(1080, 720);
        window->show();
        settle();
    }

    // The drop as the desktop delivers it: enter, then drop, on the window's content.
    bool drop(const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = window->centralWidget();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        // A refused enter ends the attempt, because the desktop then delivers no drop either.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() returns only after the event was handled, so the mime data on the stack
        // lives long enough.
        QCoreApplication::sendEvent(target, &dropped);
        settle();
        return dropped.isAccepted();
    }

    // Dialogs follow a change of the view model through the event loop, so that runs first. Null
    // means that no modal dialog is open or that the active one is of another type.
    QuestionDialog* shown()
    {
        settle();
        return qobject_cast<QuestionDialog*>(QApplication::activeModalWidget());
    }
    // The text has to match exactly; null if the dialog has no such button.
    static QPushButton* choice(QuestionDialog* dialog, const QString& text)
    {
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    // Looks the dialog up again instead of taking a pointer, since an earlier answer may have
    // replaced it. The ASSERTs end only this helper.
    void click(const QString& text)
    {
        QuestionDialog* dialog = shown();
        ASSERT_NE(dialog, nullptr) << "no question for " << text.toStdString();
        QPushButton* button = choice(dialog, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    void escape()
    {
        QuestionDialog* dialog = shown();
        ASSERT_NE(dialog, nullptr);
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
    }
    // Collects the texts of the labels that have one, so a test can ask for a sentence without
    // knowing which label shows it.
    static QStringList texts(QuestionDialog* dialog)
    {
        QStringList all;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (!label->text().isEmpty())
                all << label->text();
        }
        return all;
    }
    // Each opening of the dialog is counted and gets the same answer until another one is set. The
    // lambda holds its own copy of the answer.
    void answerOpenPanelWith(OpenPanelResult result)
    {
        window->presentations()->setOpenFileChooser([this, result](QWidget*) {
            ++openPanels;
            return answerOpenPanel(result);
        });
    }

    // A pointer rather than a plain member, so that a test can end the window while the view model
    // lives on.
    std::unique_ptr<EditorWindowView> window = std::make_unique<EditorWindowView>(&vm());
    int openPanels = 0;
    const QUrl song = QUrl::fromLocalFile(QStringLiteral("/music/song.mp3"));
    const QUrl other = QUrl::fromLocalFile(QStringLiteral("/music/other.wav"));
};

// opened is empty when no file may be read, and alertTitle is an empty text, never null, when no
// alert is expected.
struct DropCase {
    const char* name;
    QList<QUrl> urls;
    std::optional<QUrl> opened;
    const char* alertTitle;
};

using test::PrintTo;

class DropTest : public EditorWindowDialogsTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, OnlyTheFirstLocalAudioFileIsOpened)
{
    const DropCase& row = GetParam();
    EXPECT_TRUE(drop(row.urls)) << "every drop with a URL counts as handled";
    if (row.opened) {
        // Exactly one call: further files in the drop are not even inspected.
        ASSERT_EQ(importer->inspectCalls().size(), 1U);
        EXPECT_EQ(importer->inspectCalls().front(), row.opened->toLocalFile());
    } else {
        EXPECT_TRUE(importer->inspectCalls().empty());
    }
    // Tests the first character, which is the closing zero for an empty title.
    if (*row.alertTitle) {
        QuestionDialog* alert = shown();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(texts(alert).contains(QString::fromUtf8(row.alertTitle)));
        EXPECT_TRUE(texts(alert).contains(QStringLiteral("Verwende eine MP3-, M4A-, WAV-, AIFF- oder CAF-Datei.")));
    } else {
        EXPECT_FALSE(vm().alert());
    }
}

// Neither a file manager nor xdg-open showed the export: the alert names the
// folder, as written, and goes again with its button.
TEST_F(EditorWindowDialogsTest, AnExportNothingCouldShowIsNamedWithItsFolder)
{
    // The name holds markup and an ampersand, which would turn bold or vanish if the label took
    // the text as rich text.
    const QString folder = QStringLiteral("/home/nutzer/Musik/<b>Töne</b> & mehr");
    Access::setLastExport(vm(), ExportVerification(QUrl::fromLocalFile(folder + QStringLiteral("/Ton.m4r")), 20.0,
                                                   QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, 256000, 1000, true));
    fileRevealer->unavailable = true;
    vm().exports().revealLastExportInFileManager();
    QuestionDialog* alert = shown();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(texts(alert).contains(QStringLiteral("Ordner konnte nicht geöffnet werden")));
    const QString message = QStringLiteral("Kein Dateimanager hat geantwortet. Die Datei liegt im Ordner „") + folder
        + QStringLiteral("“.");
    EXPECT_TRUE(texts(alert).contains(message)) << texts(alert).join(QLatin1Char('|')).toStdString();
    // Qt guesses the format of a label's text by default, so the label with the message has to be
    // set to plain text explicitly.
    for (QLabel* label : alert->findChildren<QLabel*>()) {
        if (label->text() == message) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << "the folder's name is shown as it is";
        }
    }
    saveScreenshot(alert, QStringLiteral("reveal-failed-alert"));
    click(QStringLiteral("OK"));
    EXPECT_EQ(shown(), nullptr);
    // The button clears the alert in the view model too; otherwise the dialog would come back.
    EXPECT_FALSE(vm().alert());
}

const QUrl first = QUrl::fromLocalFile(QStringLiteral("/music/first.mp3"));

// The first URL decides alone. Of three local files only the first is opened, and a remote address
// in front refuses the whole drop, even though a usable local file follows it. The ending is
// matched without regard to case, so X.AIFC passes.
INSTANTIATE_TEST_SUITE_P(
    Files, DropTest,
    testing::Values(
        DropCase{"threeFiles", {first, QUrl::fromLocalFile(QStringLiteral("/music/b.wav")), QUrl::fromLocalFile(QStringLiteral("/music/c.caf"))}, first, ""},
        DropCase{"upperCaseAifc", {QUrl::fromLocalFile(QStringLiteral("/music/X.AIFC"))}, QUrl::fromLocalFile(QStringLiteral("/music/X.AIFC")), ""},
        DropCase{"textFile", {QUrl::fromLocalFile(QStringLiteral("/notes/notes.txt"))}, std::nullopt, "Dateiformat nicht unterstützt"},
        DropCase{"remoteAddress", {QUrl(QStringLiteral("https://host/a.mp3"))}, std::nullopt, "Dateiformat nicht unterstützt"},
        DropCase{"sharedFolder", {QUrl(QStringLiteral("smb://server/music/a.mp3"))}, std::nullopt, "Dateiformat nicht unterstützt"},
        DropCase{"remoteFirst", {QUrl(QStringLiteral("sftp://host/a.mp3")), first}, std::nullopt, "Dateiformat nicht unterstützt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditorWindowDialogsTest, ADropWithoutFilesIsNotTaken)
{
    QMimeData data;
    // A path given as plain text is no file: without URLs the enter event is not accepted, so the
    // desktop shows that nothing can be dropped.
    data.setText(QStringLiteral("/music/song.mp3"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->centralWidget(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // An empty list is refused by the handler itself, not only by the drag events in front of it.
    EXPECT_FALSE(window->presentations()->handleDrop({}));
}

TEST_F(EditorWindowDialogsTest, ADropDuringAnExportIsRefusedWithTheReason)
{
    seedProject(document(60.0), 30.0);
    Access::setExporting(vm(), true);
    // The drop still counts as taken; it is the view model that refuses it, before the file is
    // inspected, and the alert gives the reason.
    EXPECT_TRUE(drop({other}));
    EXPECT_TRUE(importer->inspectCalls().empty());
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Aktion gerade nicht möglich"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Warte, bis der Export abgeschlossen ist, oder brich ihn ab."));
}

// Each ending is listed in lower and upper case, because a file dialog may match the patterns
// literally. The list is narrower than what a drop accepts: an .aifc file can be dropped but is
// not offered here.
TEST_F(EditorWindowDialogsTest, TheOpenDialogOffersTheAudioTypesButAifc)
{
    const QStringList filters = PresentationCoordinator::importNameFilters();
    ASSERT_EQ(filters.size(), 1);
    EXPECT_EQ(filters.front(), QStringLiteral("Audiodateien (*.mp3 *.m4a *.wav *.aiff *.aif *.caf *.MP3 *.M4A *.WAV "
                                              "*.AIFF *.AIF *.CAF)"));
}

TEST_F(EditorWindowDialogsTest, TheOpenDialogsAnswerOpensTheFirstFileOrNothing)
{
    // An answer with neither files nor an error is what a cancelled dialog gives.
    answerOpenPanelWith({});
    window->requestOpenFile();
    settle();
    EXPECT_EQ(openPanels, 1);
    EXPECT_FALSE(vm().alert()) << "cancelling is silent";
    EXPECT_TRUE(importer->inspectCalls().empty());

    // Of two chosen files the first in the dialog's order is opened and the second ignored.
    answerOpenPanelWith({{other, song}, nullptr});
    window->requestOpenFile();
    settle();
    EXPECT_EQ(openPanels, 2);
    ASSERT_EQ(importer->inspectCalls().size(), 1U);
    EXPECT_EQ(importer->inspectCalls().front(), other.toLocalFile());
}

TEST_F(EditorWindowDialogsTest, AFailingOpenDialogIsReportedUnlessCancelled)
{
    // The result carries the error as a value, so the presenter has to tell the two apart:
    // Cancelled is the user's decision and stays silent, while another error becomes an alert with
    // that error's own text.
    answerOpenPanelWith({{}, std::make_exception_ptr(Cancelled())});
    window->requestOpenFile();
    settle();
    EXPECT_FALSE(vm().alert());

    answerOpenPanelWith({{}, std::make_exception_ptr(StoreBroken())});
    window->requestOpenFile();
    settle();
    ASSERT_TRUE(vm().alert());
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Dateiauswahl fehlgeschlagen"));
    EXPECT_EQ(vm().alert()->message, QStringLiteral("Der Speicher ist nicht erreichbar."));
}

TEST_F(EditorWindowDialogsTest, TheAlertShowsItsTextsVerbatimAndOkEndsIt)
{
    vm().setAlert(EditorAlert::make(QStringLiteral("<b>Fehler</b> & Co"), QStringLiteral("<img src=\"/x.png\">")));
    QuestionDialog* alert = shown();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isModal());
    // Modal to its window only, not to the whole application.
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    // Each label is checked, so title and message alike show tags as typed and load no image.
    for (QLabel* label : alert->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_TRUE(texts(alert).contains(QStringLiteral("<img src=\"/x.png\">")));
    saveScreenshot(alert, QStringLiteral("alert"));

    // A newer alert takes over the box on screen.
    vm().setAlert(EditorAlert::make(QStringLiteral("Zweiter"), QStringLiteral("Text")));
    // The same dialog gets the new texts; a second box on top would need a second answer.
    EXPECT_EQ(shown(), alert);
    EXPECT_TRUE(texts(alert).contains(QStringLiteral("Zweiter")));
    click(QStringLiteral("OK"));
    EXPECT_FALSE(vm().alert());
    EXPECT_EQ(shown(), nullptr);

    vm().setAlert(EditorAlert::make(QStringLiteral("Dritter"), QStringLiteral("Text")));
    escape();
    EXPECT_FALSE(vm().alert()) << "Escape dismisses it too";
}


// Runs each test once for each action that has to wait for the question about unsaved changes.
class PendingQuestionTest : public EditorWindowDialogsTest, public testing::WithParamInterface<Parked> {
protected:
    // Brings the question up and can be called again after an answer, as one test does. The
    // microphone is allowed beforehand so that a recording, once released, starts without another
    // dialog. The project must be marked as changed, or the action would run at once without
    // asking.
    void park()
    {
        permissions->setState(PermissionKind::microphone, PermissionState::granted);
        seedProject(document(60.0), 20.0);
        markChanged();
        requestParked(vm(), GetParam(), other);
        QuestionDialog* question = shown();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->objectName(), QStringLiteral("unsaved-changes"));
        EXPECT_TRUE(texts(question).contains(QStringLiteral("Ungesicherte Änderungen")));
    }
    // Tells from its effect whether the action ran: the other file is the document, a capture
    // session exists, or the document is gone.
    bool actionRan()
    {
        switch (GetParam()) {
        case Parked::replaceFile:
            return vm().project().document() && vm().project().document()->url() == other;
        case Parked::startRecording:
            return !captureFactory->sessions().empty();
        case Parked::clearProject:
            return !vm().project().document();
        }
        return false;
    }
    // Dropping the action must leave nothing behind: no waiting action, no effect, no inspected
    // file, and the project still open and still marked as changed.
    void expectDroppedAndKept()
    {
        EXPECT_FALSE(vm().pendingProjectAction());
        EXPECT_FALSE(actionRan());
        EXPECT_TRUE(vm().project().document());
        EXPECT_TRUE(vm().project().dirtyState().isDirty()) << "the project stays changed";
        EXPECT_TRUE(importer->inspectCalls().empty());
        EXPECT_EQ(shown(), nullptr);
    }
};

TEST_P(PendingQuestionTest, DiscardCarriesOutTheWaitingAction)
{
    park();
    click(QStringLiteral("Änderungen verwerfen"));
    EXPECT_TRUE(actionRan());
    EXPECT_EQ(shown(), nullptr);
}

// The second round shows that a dropped action does not block the next question, and that Escape
// means the same as the button.
TEST_P(PendingQuestionTest, CancelAndEscapeDropTheWaitingAction)
{
    park();
    click(QStringLiteral("Abbrechen"));
    expectDroppedAndKept();
    park();
    escape();
    expectDroppedAndKept();
}

TEST_P(PendingQuestionTest, ExportAsksForTheRingtoneFileThenCarriesOutTheAction)
{
    // The answer is set before the click, because the save dialog is asked for while the click is
    // being handled.
    destinationChooser->answer = QUrl::fromLocalFile(QStringLiteral("/export/Song.m4r"));
    park();
    click(QStringLiteral("Exportieren …"));
    ASSERT_EQ(destinationChooser->requests.size(), 1U);
    EXPECT_EQ(destinationChooser->requests.front().fileType, ExportFileType::ringtone);
    EXPECT_EQ(exporter->exportCalls().size(), 1U);
    // The waiting action runs only after the export has gone through, so the changes are saved
    // before the project is replaced.
    EXPECT_TRUE(actionRan());
}

// No answer is set for the destination, which stands for a cancelled save dialog.
TEST_P(PendingQuestionTest, ACancelledSaveDialogDropsTheWaitingAction)
{
    park();
    click(QStringLiteral("Exportieren …"));
    EXPECT_EQ(destinationChooser->requests.size(), 1U);
    EXPECT_TRUE(exporter->exportCalls().empty());
    // Both flags have to be cleared. If the second stayed set, a later export made for its own
    // sake would carry out an action the user had already dropped.
    EXPECT_FALSE(vm().exports().showsPendingProjectExportPanel());
    EXPECT_FALSE(vm().exports().continuesPendingActionAfterExport());
    expectDroppedAndKept();
}

INSTANTIATE_TEST_SUITE_P(Actions, PendingQuestionTest,
                         testing::Values(Parked::replaceFile, Parked::startRecording, Parked::clearProject),
                         [](const auto& info) { return parkedName(info.param); });

TEST_F(EditorWindowDialogsTest, OneDialogAtATime)
{
    seedProject(document(60.0), 20.0);
    markChanged();
    // The project has changes, so opening a file raises the question instead of reading the file.
    vm().openFile(other);
    QuestionDialog* question = shown();
    ASSERT_NE(question, nullptr);
    vm().setAlert(EditorAlert::make(QStringLiteral("Später"), QStringLiteral("Text")));
    EXPECT_EQ(shown(), question) << "the alert waits";
    // Counts hidden dialogs as well, so the alert is not built ahead of its turn.
    EXPECT_EQ(window->findChildren<QuestionDialog*>().size(), 1);
    // Answering the question frees the place, and the alert that waited comes up without being set
    // again.
    click(QStringLiteral("Abbrechen"));
    QuestionDialog* alert = shown();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(texts(alert).contains(QStringLiteral("Später")));
}

// The view model leads and the dialog follows: when the action is withdrawn elsewhere, the
// question closes without an answer and the file is not read.
TEST_F(EditorWindowDialogsTest, TheQuestionClosesWhenTheViewModelDropsTheAction)
{
    seedProject(document(60.0), 20.0);
    markChanged();
    vm().openFile(other);
    ASSERT_NE(shown(), nullptr);
    vm().clearPendingProjectAction();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_TRUE(importer->inspectCalls().empty());
}

class RecoveryPromptTest : public EditorWindowDialogsTest {
protected:
    // Checks the state of the view model and the dialog on screen, so a test that starts from here
    // knows that both agree.
    void offer()
    {
        offerRecoveredSong();
        ASSERT_TRUE(vm().recovery().showsRecoveryPrompt());
        ASSERT_NE(shown(), nullptr);
    }
};

TEST_F(RecoveryPromptTest, TheMessageNamesTheSnapshot)
{
    offer();
    auto* message = shown()->findChild<QLabel*>(QStringLiteral("recovery.message"));
    ASSERT_NE(message, nullptr);
    // The suite runs under the C locale; the date reads as in the recording names all the same.
    EXPECT_EQ(message->text(), QStringLiteral("Song · Auswahl 00:12.50–00:42.50 · gesichert am 2. Jan. 2027, 03:05."));
    // Screen readers get the same sentence as the one on screen.
    EXPECT_EQ(message->accessibleName(), message->text());
    EXPECT_TRUE(texts(shown()).contains(QStringLiteral("Projekt wiederherstellen?")));
    saveScreenshot(shown(), QStringLiteral("recovery-prompt"));
    // Without a snapshot there are no details to name, so a general sentence takes their place.
    EXPECT_EQ(recoveryMessage(std::nullopt), QStringLiteral("Belvane hat eine automatisch gesicherte Bearbeitung gefunden."));
}

// Losing or restoring work needs a clear choice, so Escape leaves the prompt open and the snapshot
// pending, unlike in the other dialogs.
TEST_F(RecoveryPromptTest, EscapeDoesNotDecideForTheUser)
{
    offer();
    escape();
    EXPECT_NE(shown(), nullptr);
    EXPECT_TRUE(vm().recovery().showsRecoveryPrompt());
    EXPECT_TRUE(vm().recovery().pendingRecovery());
}

TEST_F(RecoveryPromptTest, RestoreAndDiscardAnswerThePrompt)
{
    offer();
    click(QStringLiteral("Wiederherstellen"));
    EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    EXPECT_FALSE(vm().recovery().pendingRecovery());
    // Restoring does not delete the stored snapshot; only the discard below does, which brings the
    // count to one.
    EXPECT_EQ(recovery->clearCalls(), 0);

    offer();
    click(QStringLiteral("Verwerfen"));
    EXPECT_FALSE(vm().recovery().showsRecoveryPrompt());
    EXPECT_EQ(recovery->clearCalls(), 1);
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(RecoveryPromptTest, ARecordingCutShortIsOfferedAfterTheSnapshot)
{
    const RecoveredTake take{QStringLiteral("input-2.caf"), QDateTime(QDate(2026, 12, 26), QTime(12, 33), Qt::LocalTime),
                             252.0, QStringLiteral("Aufnahme 26. Dez. 2026, 12:33")};
    // The take is stored before the offer, so both are waiting at once and the order in which they
    // are asked about can be seen.
    recovery->setTakes({take});
    offer();
    EXPECT_TRUE(texts(shown()).contains(QStringLiteral("Projekt wiederherstellen?")));
    // Discarding the snapshot must not touch the take: the next prompt asks about it separately.
    click(QStringLiteral("Verwerfen"));
    QuestionDialog* prompt = shown();
    ASSERT_NE(prompt, nullptr) << "the take comes next";
    EXPECT_TRUE(texts(prompt).contains(QStringLiteral("Aufnahme wiederherstellen?")));
    auto* message = prompt->findChild<QLabel*>(QStringLiteral("recovery.message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), vm().recovery().recoveryPromptMessage().value_or(QString()));
    click(QStringLiteral("Wiederherstellen"));
    // Restoring finishes exactly this take, named by its file, and does so once.
    EXPECT_EQ(recovery->finishCalls(), std::vector<QString>{take.fileName});
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(EditorWindowDialogsTest, AnOpenDialogEndsWithItsWindow)
{
    seedProject(document(60.0), 20.0);
    markChanged();
    vm().openFile(other);
    ASSERT_NE(shown(), nullptr);
    // Ending the window takes its open question along, while the view model lives on in the
    // fixture.
    window.reset();
    settle();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A question closed this way is not taken as an answer: the action is neither carried out nor
    // dropped and still waits in the view model.
    EXPECT_TRUE(vm().showsPendingProjectDialog()) << "nobody answered";
}

} // namespace
} // namespace belvane::test
