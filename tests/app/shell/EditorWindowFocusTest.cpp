// The keyboard after a dialog of the shown window: whichever dialog closes
// (open, save, a question, the consent, the output chooser), the window is
// active again with the focus on a visible control; after an open on the
// waveform editor, also for a second file after the first.
#include "BelvaneApp/dialogs/OutputChooserDialog.h"
#include "BelvaneApp/dialogs/DialogDestinationChooser.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/dialogs/QuestionDialog.h"
#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"
#include "BelvaneApp/dialogs/RecordingConsentDialog.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/RecordingChecks.h"
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/support/AudioFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace belvane::test {
namespace {

// Opens a dialog from the shown window, answers it, and then checks that Qt's active window and
// focus widget have come back to that window. The tests first put the focus on the toolbar's open
// button, so a focus found on the waveform editor must have been moved there. Dialogs are found
// through QApplication's active modal widget, which works because the calls that show them return
// while the dialog is still up. One window and one view model serve all files and rows of a test,
// so later steps run on the state left by earlier ones.
class EditorWindowFocusTest : public EditorViewModelFixture {
protected:
    EditorWindowFocusTest()
    {
        useFixedViewLook();
        // The window already exists here, since its member initializer runs before this
        // constructor body.
        showActive(window.get(), EditorWindowView::defaultSize);
    }
    // Gives null when no modal widget is up or when it is of another type, so callers assert on
    // the result before they use it.
    template <typename Dialog = QDialog>
    static Dialog* shownDialog()
    {
        letLayoutsFollow();
        return qobject_cast<Dialog*>(QApplication::activeModalWidget());
    }
    static void clickButton(QDialog* dialog, const QString& text)
    {
        // A failed assertion leaves this helper alone; the calling test carries on and reports its
        // own checks as well.
        ASSERT_NE(dialog, nullptr) << text.toStdString();
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            // The label must match exactly, and the search ends at the first match because the
            // click may close the dialog whose buttons are being walked.
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    WaveformDetailArea* waveform() const { return window->findChild<WaveformDetailArea*>(); }
    // What a user sees after the dialog: the window active, a visible control of it focused.
    void expectKeyboardBack(QWidget* expected = nullptr)
    {
        // Activation and focus changes arrive as events after the dialog closes, so they have to
        // be processed before the state is read.
        letLayoutsFollow();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::activeWindow(), window.get()) << "the window is active again";
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "something has the focus";
        // A focus widget may belong to any window of the program; comparing its top-level window
        // rules out one left in another dialog.
        EXPECT_EQ(focus->window(), window.get());
        EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString();
        if (expected) {
            EXPECT_EQ(focus, expected) << focus->metaObject()->className();
        }
    }
    void openThroughTheDialog(const QString& path)
    {
        // Returns with the dialog still open, which is what lets the next line find it.
        window->requestOpenFile();
        auto* dialog = shownDialog<QFileDialog>();
        ASSERT_NE(dialog, nullptr);
        // Typed with its full path and Return, as in the session the fault was seen in.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // This object name belongs to Qt's own file dialog; a native platform dialog has no such
        // child and would end the helper here.
        ASSERT_NE(name, nullptr);
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
        letLayoutsFollow();
    }

    // Built from the base fixture's view model, which is constructed before this member and
    // destroyed after it.
    std::unique_ptr<EditorWindowView> window = std::make_unique<EditorWindowView>(&vm());
};

TEST_F(EditorWindowFocusTest, AfterAnOpenTheWaveformEditorHasTheKeyboardAlsoForASecondFile)
{
    const QString folder = scratchDirectory(QStringLiteral("focus-open"));
    QStringList files;
    for (const char* name : {"first.mp3", "second.wav"}) {
        QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
        // Opening for writing creates the file; nothing is written, so the test does not depend on
        // any audio content.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        files << file.fileName();
    }
    // Set once, before the first file. For the second file the waveform editor already holds the
    // focus when the dialog opens.
    window->findChild<QToolButton*>(QStringLiteral("toolbar.open-file"))->setFocus(Qt::TabFocusReason);
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        openThroughTheDialog(path);
        ASSERT_TRUE(vm().project().document()) << alertText(vm());
        // The URL tells the two rounds apart: a document left from the first file would satisfy
        // the check above but not this one.
        EXPECT_EQ(vm().project().document()->url(), QUrl::fromLocalFile(path));
        expectKeyboardBack(waveform());
    }
}

TEST_F(EditorWindowFocusTest, AfterEachDialogTheWindowHasTheKeyboardAgain)
{
    struct Row {
        const char* name;
        // An assertion that fails inside one of these lambdas returns from the lambda, and the
        // loop below still checks the keyboard for that row.
        std::function<void()> showAndAnswer;
    };
    const Row rows[] = {
        {"an alert",
         [this] {
             vm().setAlert(EditorAlert::make(QStringLiteral("Export fehlgeschlagen"), QStringLiteral("Kein Platz.")));
             clickButton(shownDialog(), QStringLiteral("OK"));
         }},
        {"the unsaved-changes question",
         [this] {
             seedProject(document(60.0), 30.0);
             // Without unexported changes there would be nothing to ask about when the project is
             // cleared.
             markChanged();
             letLayoutsFollow();
             vm().requestClearProject();
             clickButton(shownDialog(), QStringLiteral("Abbrechen"));
         }},
        {"the consent dialog",
         [this] {
             window->requestRecording(PendingRecordingAuthorization::systemAudio);
             auto* dialog = shownDialog<RecordingConsentDialog>();
             ASSERT_NE(dialog, nullptr);
             QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
         }},
        {"the output chooser",
         [this] {
             OutputChooserDialog::chooser(window.get())
                 .present({SystemAudioTarget{QStringLiteral("sink"), QStringLiteral("sink.monitor"), QStringLiteral("Lautsprecher")}}, [](auto) {});
             auto* chooser = shownDialog<OutputChooserDialog>();
             ASSERT_NE(chooser, nullptr);
             QTest::mouseClick(chooser->cancelButton(), Qt::LeftButton);
         }},
        {"the save dialog",
         [this] {
             // A QCoro task starts running at the call and comes back at its first suspension, so
             // the dialog is already up on the next line. The chosen URL is not looked at.
             QCoro::Task<std::optional<QUrl>> choosing = chooseDestination(
                 ExportFileType::ringtone, QStringLiteral("Song"), window.get(), scratchDirectory(QStringLiteral("focus-save")));
             auto* dialog = shownDialog<QFileDialog>();
             ASSERT_NE(dialog, nullptr);
             dialog->reject();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Gives all rows the same starting focus, whatever control the previous row ended on.
        window->findChild<QToolButton*>(QStringLiteral("toolbar.open-file"))->setFocus(Qt::TabFocusReason);
        letLayoutsFollow();
        row.showAndAnswer();
        // No particular control is expected here; any visible one in the window will do.
        expectKeyboardBack();
    }
}

} // namespace
} // namespace belvane::test
