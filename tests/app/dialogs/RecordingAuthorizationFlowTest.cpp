// The recording consent: the dialog for either kind, asked once per run,
// confirming on a later turn after the dialog has closed, and never shown while
// a recording may not start.
#include "BelvaneApp/dialogs/RecordingAuthorizationFlow.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/dialogs/RecordingConsentDialog.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace belvane::test {
namespace {

// Puts the flow under a shown window, on the fixture's view model. The tests start it with
// request(), then read dialog() and pending() for the sheet, and the view model for the consent
// and for what follows from it.
class RecordingAuthorizationFlowTest : public WindowViewFixture {
protected:
    RecordingAuthorizationFlowTest()
    {
        window.resize(1080, 720);
        window.show();
    }

    // Null if the request opened no sheet, so the tests assert the result before they use it.
    RecordingConsentDialog* requestAndGetDialog(PendingRecordingAuthorization kind)
    {
        flow->request(kind);
        settle();
        return flow->dialog();
    }
    static QStringList labelTexts(QWidget* dialog)
    {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            texts.append(label->text());
        return texts;
    }
    // Either sign is enough: a session asked of the factory, or a state other than Idle. A request
    // thus counts even if it has got only as far as one of the two.
    bool recordingRequested() { return !captureFactory->makeCalls().empty() || !vm().recording().recordingState().is<RecordingState::Idle>(); }

    // Has to stay above flow, whose initializer takes this window's address as the parent; members
    // are built in the order they are declared.
    QWidget window;
    // Owned by the window, as in the program.
    RecordingAuthorizationFlow* flow = new RecordingAuthorizationFlow(&vm(), &window);
};

// The texts that differ between the two kinds. Both are UTF-8 literals and are read with
// fromUtf8() for the comparison.
struct SheetCase {
    PendingRecordingAuthorization kind;
    const char* explanation;
    const char* confirm;
};

TEST_F(RecordingAuthorizationFlowTest, TheSheetNamesWhatOpensAfterTheConsentForEitherKind)
{
    for (const SheetCase& row :
         {SheetCase{PendingRecordingAuthorization::systemAudio,
                    "Danach wird die Auswahl der Audioausgabe geöffnet. Die Bestätigung gilt für diese App-Sitzung.",
                    "Bestätigen und Systemaudio wählen"},
          SheetCase{PendingRecordingAuthorization::inputDevice,
                    "Danach wird der ausgewählte Mikrofoneingang geöffnet. Die Bestätigung gilt für diese App-Sitzung.",
                    "Bestätigen und Mikrofon starten"}}) {
        RecordingConsentDialog* dialog = requestAndGetDialog(row.kind);
        ASSERT_NE(dialog, nullptr) << toRaw(row.kind).toStdString();
        EXPECT_EQ(flow->pending(), row.kind);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->objectName(), QStringLiteral("recording.authorization-sheet"));
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->width(), 520);
        // The list holds every label below the dialog in the order findChildren() gives, so an
        // added, missing or moved label fails as well as a changed text.
        EXPECT_EQ(labelTexts(dialog),
                  (QStringList{QStringLiteral("Aufnahme freischalten"), QStringLiteral("Einmalige Bestätigung"),
                               QStringLiteral("Ich nehme nur Inhalte auf, die ich verwenden darf."), QString::fromUtf8(row.explanation)}));
        EXPECT_EQ(dialog->cancelButton()->text(), QStringLiteral("Abbrechen"));
        EXPECT_EQ(dialog->confirmButton()->text(), QString::fromUtf8(row.confirm));
        EXPECT_TRUE(hiddenFromAccessibility(dialog->findChild<DecorativeSymbol*>()));
        // Every line fits: the height follows the wrapped texts.
        for (QLabel* label : dialog->findChildren<QLabel*>())
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        saveScreenshot(dialog, QStringLiteral("authorization-sheet-") + toRaw(row.kind));

        // Asks for the other kind on purpose: with the same kind, pending() could not tell an
        // ignored request from one that replaced the first.
        flow->request(row.kind == PendingRecordingAuthorization::systemAudio ? PendingRecordingAuthorization::inputDevice
                                                                             : PendingRecordingAuthorization::systemAudio);
        EXPECT_EQ(flow->dialog(), dialog) << "a second request while it shows is ignored";
        EXPECT_EQ(flow->pending(), row.kind);
        // Rejecting also clears pending(), which leaves the flow free for the second kind in the
        // next round.
        dialog->reject();
        settle();
        EXPECT_FALSE(flow->pending());
    }
    EXPECT_FALSE(recordingRequested());
}

// "Abbrechen", Escape and Return: none gives the consent or records, and the
// next request asks again.
TEST_F(RecordingAuthorizationFlowTest, OnlyTheConfirmButtonGivesTheConsent)
{
    // closes tells whether the action ends the sheet. The two Return rows expect it to stay open,
    // neither confirmed nor cancelled.
    struct Dismissal {
        const char* name;
        std::function<void(RecordingConsentDialog*)> act;
        bool closes;
    };
    const Dismissal dismissals[] = {
        {"Abbrechen", [](RecordingConsentDialog* dialog) { QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); }, true},
        {"Escape", [](RecordingConsentDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }, true},
        {"Return", [](RecordingConsentDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Return); }, false},
        {"Enter on the confirm button",
         [](RecordingConsentDialog* dialog) {
             // The hardest case for Return: push buttons in a QDialog are auto-default unless told
             // otherwise, and such a button is clicked by Return while it has the focus. Here the
             // consent has to stay ungiven all the same.
             dialog->confirmButton()->setFocus();
             QTest::keyClick(dialog->confirmButton(), Qt::Key_Return);
         },
         false},
    };
    for (const Dismissal& dismissal : dismissals) {
        RecordingConsentDialog* dialog = requestAndGetDialog(PendingRecordingAuthorization::systemAudio);
        ASSERT_NE(dialog, nullptr) << dismissal.name;
        dismissal.act(dialog);
        settle();
        // Compares two truth values, so one line serves both outcomes: after Escape the dialog is
        // null and closes is true, after Return it still exists and closes is false.
        EXPECT_EQ(flow->dialog() == nullptr, dismissal.closes) << dismissal.name;
        EXPECT_EQ(flow->pending().has_value(), !dismissal.closes) << dismissal.name;
        EXPECT_FALSE(vm().recording().isContentAuthorized()) << dismissal.name;
        EXPECT_FALSE(recordingRequested()) << dismissal.name;
        // The Return rows leave the sheet open. Without this the next request would be ignored,
        // and the next row would act on the old dialog.
        if (flow->dialog())
            flow->dialog()->reject();
        settle();
    }
}

TEST_F(RecordingAuthorizationFlowTest, ConfirmingClosesFirstThenConsentsAndRequestsOnTheNextTurn)
{
    RecordingConsentDialog* dialog = requestAndGetDialog(PendingRecordingAuthorization::inputDevice);
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // mouseClick() delivers its events directly, so up to settle() the checks see only what the
    // click itself did: the sheet is gone, but neither the consent nor the request has reached the
    // view model.
    EXPECT_FALSE(flow->pending()) << "closed at once";
    EXPECT_FALSE(vm().recording().isContentAuthorized()) << "the consent follows on a later turn";
    EXPECT_FALSE(vm().alert());
    settle();
    EXPECT_TRUE(vm().recording().isContentAuthorized());
    // The alert is the proof that the request followed the consent: it got as far as looking for
    // an input device and found none.
    ASSERT_TRUE(vm().alert()) << "no input device is selected";
    EXPECT_EQ(vm().alert()->title, QStringLiteral("Kein Audioeingang"));

    // From now on a request goes straight to the view model.
    vm().setAlert(std::nullopt);
    // The other kind this time: a consent given for the microphone covers system audio too, so no
    // sheet opens.
    flow->request(PendingRecordingAuthorization::systemAudio);
    EXPECT_EQ(flow->dialog(), nullptr);
    settle();
    EXPECT_TRUE(recordingRequested());
}

TEST_F(RecordingAuthorizationFlowTest, ASystemAudioConsentWithUnexportedChangesEndsInTheUnsavedChangesDialog)
{
    // The project is both loaded and changed, which is what makes a new recording ask about
    // unsaved work.
    seedProject(document(60.0), 30.0);
    markChanged();
    RecordingConsentDialog* dialog = requestAndGetDialog(PendingRecordingAuthorization::systemAudio);
    ASSERT_NE(dialog, nullptr) << "unexported changes do not hold the request back";
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    settle();
    // The consent and the recording are separate outcomes: the consent stays given although the
    // unsaved-changes dialog now holds the recording back.
    EXPECT_TRUE(vm().recording().isContentAuthorized());
    EXPECT_TRUE(vm().showsPendingProjectDialog());
    EXPECT_FALSE(recordingRequested());
}

TEST_F(RecordingAuthorizationFlowTest, NoSheetWhileARecordingMayNotStart)
{
    seedProject(document(60.0), 30.0);
    // Each row switches one kind of busy state on and off again, so the rows do not add up and a
    // failure names the state that let the sheet through. For a recording, off means Idle.
    const std::pair<const char*, std::function<void(bool)>> busy[] = {
        {"export", [this](bool on) { Access::setExporting(vm(), on); }},
        {"import", [this](bool on) { Access::setImporting(vm(), on); }},
        {"analysis", [this](bool on) { Access::setAnalyzing(vm(), on); }},
        {"recording", [this](bool on) { Access::setRecordingState(vm(), on ? recordingState() : RecordingState::Idle{}); }},
    };
    for (const auto& [name, set] : busy) {
        set(true);
        flow->request(PendingRecordingAuthorization::inputDevice);
        EXPECT_EQ(flow->dialog(), nullptr) << name;
        EXPECT_FALSE(flow->pending()) << name;
        set(false);
    }
    // With the consent given there is no sheet left to withhold, so this shows that a running
    // export stops the request itself: the factory is not asked for a session.
    vm().recording().setContentAuthorized(true);
    Access::setExporting(vm(), true);
    flow->request(PendingRecordingAuthorization::systemAudio);
    settle();
    EXPECT_TRUE(captureFactory->makeCalls().empty()) << "not even with the consent";
    Access::setExporting(vm(), false);
}

TEST_F(RecordingAuthorizationFlowTest, ASheetThatGoesWithItsWindowLeavesNothingPending)
{
    auto transient = std::make_unique<QWidget>(&window, Qt::Window);
    transient->show();
    RecordingAuthorizationFlow local(&vm(), transient.get());
    // The flow lives on the stack, so it is taken from its parent; otherwise deleting transient
    // would delete it too. It now outlives its window, and the test can ask it what is left.
    local.setParent(nullptr);
    local.request(PendingRecordingAuthorization::systemAudio);
    ASSERT_TRUE(local.pending());
    // The window goes without either button being used, so pending() has to be cleared by the
    // sheet's disappearance alone.
    transient.reset();
    settle();
    EXPECT_FALSE(local.pending());
    EXPECT_EQ(local.dialog(), nullptr);
    EXPECT_FALSE(vm().recording().isContentAuthorized());
}

} // namespace
} // namespace belvane::test
