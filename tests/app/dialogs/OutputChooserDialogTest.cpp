// The output chooser the system-audio picker asks: the outputs by their
// descriptions with the default preselected, one answer for every way the
// question ends, and a dismissal that closes it.
#include "BelvaneApp/dialogs/OutputChooserDialog.h"

#include "tests/app/support/WindowViewFixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace belvane::test {
namespace {

// The first entry is the default output. The second description contains markup characters, which
// must appear as they are. Each call builds equal values, so an answer can be compared with
// outputs()[i].
std::vector<SystemAudioTarget> outputs()
{
    return {SystemAudioTarget{QStringLiteral("alsa_output.pci"), QStringLiteral("alsa_output.pci.monitor"),
                              QStringLiteral("Eingebaute Lautsprecher")},
            SystemAudioTarget{QStringLiteral("bluez_sink.headset"), QStringLiteral("bluez_sink.headset.monitor"),
                              QStringLiteral("Kopfhörer <b>&</b> Mikro")}};
}

// The chooser answers through a callback, not a return value. `answers` gets one entry per call,
// so its size counts the answers, and an empty entry stands for a cancelled question.
class OutputChooserDialogTest : public testing::Test {
protected:
    OutputChooserDialogTest()
    {
        useFixedViewLook();
        window.resize(1080, 720);
        window.show();
        chooser = OutputChooserDialog::chooser(&window);
    }

    OutputChooserDialog* ask()
    {
        chooser.present(outputs(), [this](std::optional<SystemAudioTarget> choice) { answers.push_back(std::move(choice)); });
        settle();
        // The open dialog is a child of the window. Null means that none is open, which the tests
        // use both ways: after asking and after an answer.
        return window.findChild<OutputChooserDialog*>();
    }

    QWidget window;
    OutputPickerService::Chooser chooser;
    std::vector<std::optional<SystemAudioTarget>> answers;
};

TEST_F(OutputChooserDialogTest, OffersTheOutputsWithTheDefaultPreselected)
{
    OutputChooserDialog* dialog = ask();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    ASSERT_EQ(dialog->list()->count(), 2);
    EXPECT_EQ(dialog->list()->item(0)->text(), QStringLiteral("Eingebaute Lautsprecher"));
    EXPECT_EQ(dialog->list()->item(1)->text(), QStringLiteral("Kopfhörer <b>&</b> Mikro")) << "verbatim";
    EXPECT_EQ(dialog->list()->currentRow(), 0);
    EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dialog->confirmButton()->text(), QStringLiteral("Aufnehmen"));
    saveScreenshot(dialog, QStringLiteral("output-chooser"));

    // The key goes to the list, not to a button, so the list itself has to pass Return on as a
    // confirmation.
    QTest::keyClick(dialog->list(), Qt::Key_Return);
    settle();
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_EQ(answers[0], outputs()[0]) << "Return takes the preselected default";
    EXPECT_EQ(window.findChild<OutputChooserDialog*>(), nullptr) << "the dialog is gone";
}

// One way to end the question; `chosen` is the index into outputs() that must come back, or empty
// when the ending cancels.
struct Ending {
    const char* name;
    std::function<void(OutputChooserDialog*)> act;
    std::optional<std::size_t> chosen;
};

TEST_F(OutputChooserDialogTest, EveryEndingAnswersExactlyOnce)
{
    const Ending endings[] = {
        {"Abbrechen", [](OutputChooserDialog* d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); }, std::nullopt},
        {"Escape", [](OutputChooserDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt},
        {"closed", [](OutputChooserDialog* d) { d->close(); }, std::nullopt},
        {"second output",
         [](OutputChooserDialog* d) {
             // Row 1 differs from the preselected row 0, so an answer that ignored the selection
             // would be noticed.
             d->list()->setCurrentRow(1);
             QTest::mouseClick(d->confirmButton(), Qt::LeftButton);
         },
         1},
        {"double click",
         [](OutputChooserDialog* d) {
             // visualItemRect() counts from the viewport, so the clicks have to go there and not
             // to the list widget.
             const QPoint item = d->list()->visualItemRect(d->list()->item(1)).center();
             // The view takes a double click on the item its first click pressed.
             QTest::mouseClick(d->list()->viewport(), Qt::LeftButton, {}, item);
             QTest::mouseDClick(d->list()->viewport(), Qt::LeftButton, {}, item);
         },
         1},
    };
    // All endings share one window and one chooser, so each round also shows that the previous one
    // left the chooser ready for a new question.
    for (const Ending& ending : endings) {
        answers.clear();
        OutputChooserDialog* dialog = ask();
        ASSERT_NE(dialog, nullptr) << ending.name;
        ending.act(dialog);
        settle();
        // A button click both answers and closes the dialog; the closing must not add a cancel as
        // a second answer.
        ASSERT_EQ(answers.size(), 1U) << ending.name;
        if (ending.chosen)
            EXPECT_EQ(answers[0], outputs()[*ending.chosen]) << ending.name;
        else
            EXPECT_FALSE(answers[0]) << ending.name;
        EXPECT_EQ(window.findChild<OutputChooserDialog*>(), nullptr) << ending.name;
    }
}

TEST_F(OutputChooserDialogTest, ADismissalOrTheWindowGoingCancelsTheOpenQuestion)
{
    OutputChooserDialog* dialog = ask();
    ASSERT_NE(dialog, nullptr);
    // Closes the dialog from the program's side; the asker still gets its answer, an empty one.
    chooser.dismiss();
    settle();
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_FALSE(answers[0]);
    chooser.dismiss();
    settle();
    EXPECT_EQ(answers.size(), 1U) << "nothing open, nothing to dismiss";

    // A window of its own, so that it can go while the question is open and the fixture's window
    // stays.
    auto transient = std::make_unique<QWidget>();
    transient->show();
    OutputPickerService::Chooser onTransient = OutputChooserDialog::chooser(transient.get());
    int transientAnswers = 0;
    onTransient.present(outputs(), [&](std::optional<SystemAudioTarget> choice) {
        ++transientAnswers;
        EXPECT_FALSE(choice);
    });
    settle();
    transient.reset();
    settle();
    EXPECT_EQ(transientAnswers, 1) << "the dialog went with its window and still answered";
    // The window and its dialog are already gone, so the chooser has to notice that instead of
    // following a stale pointer.
    onTransient.dismiss();
}

} // namespace
} // namespace belvane::test
