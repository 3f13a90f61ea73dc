// Where our dialogs open: centred on the window and no larger than it, also
// when a dialog is raised before the window is shown and the desktop places
// the window only afterwards.
#include "BelvaneApp/dialogs/OutputChooserDialog.h"
#include "BelvaneApp/dialogs/DialogDestinationChooser.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneApp/panels/ExportBarView.h"
#include "BelvaneApp/dialogs/IPhoneHandoffDialog.h"
#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"
#include "BelvaneApp/dialogs/RecordingConsentDialog.h"
#include "tests/app/support/WindowViewFixture.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/RunTask.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QScreen>
#include <QTest>

#include <functional>

namespace belvane::test {
namespace {

// The using declaration makes the base fixture's helper public, because the functions that raise
// the dialogs are free functions and reach the fixture only from outside.
class DialogPlacementTest : public WindowViewFixture {
public:
    using EditorViewModelFixture::offerRecoveredSong;

protected:
    DialogPlacementTest()
    {
        seedProject(document(60.0), 30.0);
        // The smallest window, so that it and its dialogs fit the test screen.
        window.resize(window.minimumSizeHint().expandedTo(QSize(760, 540)));
    }
    // A failed ASSERT in here leaves only this helper; the calling test still goes on to its own
    // checks.
    void showWindow()
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    // The desktop places the window where it likes once it is shown.
    void desktopMovesTheWindow()
    {
        const QRect screen = window.screen()->availableGeometry();
        // The window goes to the top right corner, away from where a dialog centred on the screen
        // would open. QRect::right() is the last pixel inside, hence the + 1: on a screen 1280
        // wide, a frame of 800 starts at 1279 + 1 - 800 = 480.
        window.move(screen.right() + 1 - window.frameGeometry().width(), screen.top());
        settle();
    }
    // The result carries its own message, so a failure tells whether the dialog is missing, off
    // centre or too large. A null dialog is a plain failure, which lets the raising functions
    // return whatever they found.
    static testing::AssertionResult centredOn(const QWidget* dialog, const QWidget* host)
    {
        if (!dialog || !dialog->isVisible())
            return testing::AssertionFailure() << "no dialog shows";
        const QRect frame = dialog->frameGeometry();
        const QPoint offset = frame.center() - host->frameGeometry().center();
        // Centres are whole pixels, so an odd and an even size can differ by one in each
        // direction; that makes two in all.
        if (offset.manhattanLength() > 2)
            return testing::AssertionFailure() << dialog->metaObject()->className() << " is off the window's centre by "
                                               << offset.x() << "," << offset.y();
        // A dialog can be centred and still larger than the window, so its whole frame has to lie
        // inside.
        if (!host->frameGeometry().contains(frame))
            return testing::AssertionFailure() << dialog->metaObject()->className() << " overhangs the window: "
                                               << frame.width() << "x" << frame.height();
        return testing::AssertionSuccess();
    }

    // The window belongs to this class and the view model to its base, so the window is destroyed
    // first and its pointer stays valid.
    EditorWindowView window{&vm()};
};

struct DialogCase {
    // Also part of the test's name and of the screenshot's file name, so it holds only letters and
    // has to differ within a suite.
    const char* name;
    // Raises the dialog on the window and returns it.
    std::function<QWidget*(DialogPlacementTest&, EditorWindowView&)> raise;
};

// GoogleTest finds this by the argument's type and prints the row's name in its messages; without
// it, it would print the bytes of the struct.
void PrintTo(const DialogCase& row, std::ostream* out)
{
    *out << row.name;
}

class DialogCentringTest : public DialogPlacementTest, public testing::WithParamInterface<DialogCase> {
protected:
    // The waiting save task ends before it goes.
    ~DialogCentringTest() override
    {
        // Hidden dialogs are skipped. Rejecting the open ones answers whatever waits for them, and
        // settle() lets that answer arrive while the window and the members below still exist.
        for (QDialog* dialog : window.findChildren<QDialog*>()) {
            if (dialog->isVisible())
                dialog->reject();
        }
        settle();
    }
    // The fixture passes itself along, so a raising function can leave a running task or a chooser
    // in its public members.
    QWidget* raise() { return GetParam().raise(*this, window); }

public:
    // What the raisers keep running while the dialog shows.
    std::optional<RunningTask<std::optional<QUrl>>> saving;
    OutputPickerService::Chooser outputs;
};

QWidget* alert(DialogPlacementTest&, EditorWindowView& window)
{
    window.model()->setAlert(EditorAlert::make(QStringLiteral("Wiedergabe nicht möglich"),
                                               QStringLiteral("Der Audiodienst hat die Verbindung abgelehnt.")));
    QCoreApplication::processEvents();
    // The alert's dialog is not named anywhere here, so it is found as the active modal widget;
    // null if none came up.
    return QApplication::activeModalWidget();
}

QWidget* recoveryPrompt(DialogPlacementTest& test, EditorWindowView&)
{
    test.offerRecoveredSong();
    QCoreApplication::processEvents();
    return QApplication::activeModalWidget();
}

QWidget* consentSheet(DialogPlacementTest&, EditorWindowView& window)
{
    // The request only asks for consent; the recording itself waits for the answer to this dialog.
    window.requestRecording(PendingRecordingAuthorization::systemAudio);
    QCoreApplication::processEvents();
    return window.authorizationFlow()->dialog();
}

QWidget* handoffSheet(DialogPlacementTest&, EditorWindowView& window)
{
    EditorViewModelTestAccess::setLastExport(
        *window.model(), ExportVerification(QUrl::fromLocalFile(QStringLiteral("/home/nutzer/Musik/Sommerlied.m4a")), 20.0,
                                            QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, 256000, 640000, true));
    QCoreApplication::processEvents();
    return window.findChild<IPhoneHandoffDialog*>();
}

QWidget* destinationChooser(DialogPlacementTest& test, EditorWindowView& window)
{
    // The cast holds because the suites that use these functions all derive from
    // DialogCentringTest.
    auto& saving = static_cast<DialogCentringTest&>(test);
    QFileDialog* opened = nullptr;
    // The task waits until the file dialog is answered, so it is kept in the fixture; as a local
    // it would end with this function. The hook writes to a local variable by reference, so it has
    // to run during this call, before opened is returned.
    saving.saving.emplace(chooseDestination(ExportFileType::ringtone, QStringLiteral("Sommerlied"), &window,
                                            scratchDirectory(QStringLiteral("placement")),
                                            [&opened](QFileDialog* dialog) { opened = dialog; }));
    return opened;
}

QWidget* outputChooser(DialogPlacementTest& test, EditorWindowView& window)
{
    auto& choosing = static_cast<DialogCentringTest&>(test);
    // The chooser is kept in the fixture as well, since the dialog stays open after this function
    // returns. The answer is ignored: only the dialog's place matters.
    choosing.outputs = OutputChooserDialog::chooser(&window);
    choosing.outputs.present({SystemAudioTarget{QStringLiteral("alsa_output.speakers"), QStringLiteral("alsa_output.speakers.monitor"),
                                                QStringLiteral("Eingebaute Lautsprecher")}},
                             [](std::optional<SystemAudioTarget>) {});
    QCoreApplication::processEvents();
    return window.findChild<OutputChooserDialog*>();
}

TEST_P(DialogCentringTest, OpensCentredOnTheShownWindow)
{
    showWindow();
    // The move comes before the dialog is raised, so a position worked out from the window's first
    // place would be off.
    desktopMovesTheWindow();
    QWidget* dialog = raise();
    settle();
    EXPECT_TRUE(centredOn(dialog, &window));
    saveScreenshot(&window, QStringLiteral("dialog-%1-window").arg(QString::fromLatin1(GetParam().name)));
}

// The dialogs that start-up can raise before the window is first shown.
class StartUpDialogCentringTest : public DialogCentringTest {};

// The dialog comes up while the window has no place yet. It is measured only after the window was
// shown and moved, so it has to follow the window rather than keep its first position.
TEST_P(StartUpDialogCentringTest, RaisedBeforeTheWindowShowsItStillOpensCentredOnIt)
{
    QWidget* dialog = raise();
    settle();
    showWindow();
    desktopMovesTheWindow();
    EXPECT_TRUE(centredOn(dialog, &window));
}

std::string caseName(const testing::TestParamInfo<DialogCase>& info)
{
    return info.param.name;
}

// The two suites may share the prefix because their fixtures differ; together the names stay
// distinct.
INSTANTIATE_TEST_SUITE_P(OurDialogs, DialogCentringTest,
                         testing::Values(DialogCase{"alert", alert}, DialogCase{"recovery", recoveryPrompt},
                                         DialogCase{"consent", consentSheet}, DialogCase{"handoff", handoffSheet},
                                         DialogCase{"save", destinationChooser}, DialogCase{"outputs", outputChooser}),
                         caseName);

// The hand-off dialog follows an export in the shown editor, never start-up.
INSTANTIATE_TEST_SUITE_P(OurDialogs, StartUpDialogCentringTest,
                         testing::Values(DialogCase{"alert", alert}, DialogCase{"recovery", recoveryPrompt},
                                         DialogCase{"consent", consentSheet}, DialogCase{"save", destinationChooser},
                                         DialogCase{"outputs", outputChooser}),
                         caseName);

} // namespace
} // namespace belvane::test
