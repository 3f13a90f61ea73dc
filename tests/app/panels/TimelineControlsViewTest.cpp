// The timeline controls on the view model's test kit: the checks as a table,
// the typed edits with their undo names, passing through a field without an
// edit, the quick lengths, the badge, the boundary picker, when the controls
// show, and the arrangement by width.
#include "BelvaneApp/controls/BoundaryPicker.h"
#include "BelvaneApp/controls/SelectionChecks.h"
#include "BelvaneApp/controls/SelectionLimitBadge.h"
#include "BelvaneApp/controls/TimeLineEdit.h"
#include "BelvaneApp/controls/TimeValueField.h"
#include "BelvaneApp/presentation/TimeText.h"
#include "BelvaneApp/panels/TimelineControlsView.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace belvane::test {
namespace {

using namespace selection_checks;

// Both wordings of a check are tested for the same numbers, so the long and the short message
// can't disagree on what is refused. An empty optional means that the value is accepted.
TEST(SelectionChecksTest, EachFieldRefusesWithItsMessageAndAcceptsTheLimits)
{
    const QString noStart = QStringLiteral("Der Start darf nicht negativ sein.");
    const QString longBefore = QStringLiteral("Der Start muss mindestens 1 Sekunde vor dem Ende liegen.");
    const QString shortBefore = QStringLiteral("Mindestens 1 Sekunde vor dem Ende.");
    const QString longAfter = QStringLiteral("Das Ende muss mindestens 1 Sekunde nach dem Start liegen.");
    const QString shortAfter = QStringLiteral("Mindestens 1 Sekunde nach dem Start.");
    const QString longOutside = QStringLiteral("Das Ende liegt hinter der Audiodatei.");
    const QString shortOutside = QStringLiteral("Außerhalb der Audiodatei.");
    const std::optional<QString> accepted;
    // Each row's name gives its numbers for the failure message. In binary, 2.3 − 1.3 is about
    // 0.9999999999999998, so "start 1.3 before 2.3" is accepted only if the check allows a small
    // tolerance below one second.
    const struct {
        const char* name;
        std::optional<QString> wide;
        std::optional<QString> narrow;
    } rows[] = {
        {"start -0.01", checkStart(-0.01, 20, Wording::full), checkStart(-0.01, 20, Wording::short_)},
        {"start 0", checkStart(0, 20, Wording::full), checkStart(0, 20, Wording::short_)},
        {"start 19.5 before 20", checkStart(19.5, 20, Wording::full), checkStart(19.5, 20, Wording::short_)},
        {"start 19 before 20", checkStart(19, 20, Wording::full), checkStart(19, 20, Wording::short_)},
        {"start 1.3 before 2.3", checkStart(1.3, 2.3, Wording::full), checkStart(1.3, 2.3, Wording::short_)},
        {"end 10.5 after 10", checkEnd(10.5, 10, 25, Wording::full), checkEnd(10.5, 10, 25, Wording::short_)},
        {"end 11 after 10", checkEnd(11, 10, 25, Wording::full), checkEnd(11, 10, 25, Wording::short_)},
        {"end 26 in 25", checkEnd(26, 10, 25, Wording::full), checkEnd(26, 10, 25, Wording::short_)},
        {"end 25 in 25", checkEnd(25, 10, 25, Wording::full), checkEnd(25, 10, 25, Wording::short_)},
        {"end 3.3 after 2.3", checkEnd(3.3, 2.3, 32.3, Wording::full), checkEnd(3.3, 2.3, 32.3, Wording::short_)},
    };
    // The entries match the rows above by position, full wording first. A new row needs its entry
    // at the same index, since the loop runs over the length of rows.
    const std::optional<QString> expected[][2] = {
        {noStart, noStart}, {accepted, accepted}, {longBefore, shortBefore}, {accepted, accepted}, {accepted, accepted},
        {longAfter, shortAfter}, {accepted, accepted}, {longOutside, shortOutside}, {accepted, accepted}, {accepted, accepted},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(rows[i].wide, expected[i][0]) << rows[i].name;
        EXPECT_EQ(rows[i].narrow, expected[i][1]) << rows[i].name;
    }

    // A null message means that the length is accepted. For 20 s from 100 in a source of 110 only
    // 10 s are left, so the file is too short although the length itself is allowed. The last row
    // fits only with the tolerance.
    const struct {
        double x;
        double start;
        double source;
        const char* message;
    } lengths[] = {
        {0.5, 0, 60, "Die Dauer muss mindestens 1 Sekunde betragen."},
        {1, 0, 60, nullptr},
        {31, 0, 60, "Ein Klingelton darf höchstens 30 Sekunden lang sein."},
        {30, 0, 60, nullptr},
        {20, 100, 110, "Ab diesem Startpunkt ist die Datei zu kurz."},
        {30, 2.3, 32.3, nullptr},
    };
    for (const auto& row : lengths) {
        const std::optional<QString> message = checkDuration(row.x, row.start, row.source);
        EXPECT_EQ(message, row.message ? std::optional(QString::fromUtf8(row.message)) : std::nullopt) << row.x;
    }
}

TEST(SelectionChecksTest, PresetsBadgeAndRingAllowTheSelectionsTolerance)
{
    // From 10 in a source of 25 there are 15 s left, so 10 fits and 20 does not.
    EXPECT_TRUE(presetFits(30, 2.3, 32.3)) << "D − S is 29.999999999999996";
    EXPECT_FALSE(presetFits(20, 10, 25));
    EXPECT_TRUE(presetFits(10, 10, 25));
    // A length 0.005 s away from the preset still counts as current, one 0.02 s away no longer
    // does.
    EXPECT_TRUE(presetIsCurrent(20, 0, 19.995));
    EXPECT_FALSE(presetIsCurrent(20, 0, 19.98));

    EXPECT_TRUE(isWithinLimit(30.0));
    EXPECT_TRUE(isWithinLimit((12.7 + 30.0) - 12.7)) << "30.000000000000004";
    EXPECT_FALSE(isWithinLimit(30.5));
    EXPECT_FALSE(isWithinLimit(31));

    // The fraction is the length divided by the limit and kept between 0 and 1: 45 of 30 would be
    // 1.5 and gives 1. NaN needs care because it fails every comparison and could pass through a
    // plain clamp; it has to give 0.
    EXPECT_DOUBLE_EQ(ringFraction(15, 30), 0.5);
    EXPECT_DOUBLE_EQ(ringFraction(30, 30), 1.0);
    EXPECT_DOUBLE_EQ(ringFraction(45, 30), 1.0);
    EXPECT_DOUBLE_EQ(ringFraction(-1, 30), 0.0);
    EXPECT_DOUBLE_EQ(ringFraction(std::nan(""), 30), 0.0);

    // 12.35 is what 12.347 looks like in hundredths, 0.003 away, so it counts as the same value.
    // 12.36 is 0.013 away and is a real edit.
    EXPECT_TRUE(isUnchanged(12.35, 12.347));
    EXPECT_TRUE(isUnchanged(12.35, 12.345));
    EXPECT_FALSE(isUnchanged(12.36, 12.347));
}

class TimelineControlsViewTest : public EditorViewModelFixture {
protected:
    // The look is fixed before any widget is built, since controls() creates the window only
    // later.
    TimelineControlsViewTest() { useFixedViewLook(); }

    // Layout and width count only in the call that builds the window. Later calls, also those made
    // through field() and preset(), return the existing view, so a test that wants another layout
    // has to ask for it first.
    TimelineControlsView& controls(TimelineControlsLayout layout = TimelineControlsLayout::inspector, int width = 300)
    {
        if (!m_view) {
            m_window = std::make_unique<QWidget>();
            auto* column = new QVBoxLayout(m_window.get());
            m_view = new TimelineControlsView(&vm(), layout, {}, m_window.get());
            // A second place for the keyboard focus. Without it a field could not be left, and
            // leaving is what several tests are about.
            m_elsewhere = new QLineEdit(m_window.get());
            column->addWidget(m_view);
            column->addWidget(m_elsewhere);
            column->addStretch(1);
            m_window->resize(width, 600);
            m_window->show();
            // Qt gives widgets the keyboard focus only in the active window, so the typing and
            // leaving below depend on this wait.
            QApplication::setActiveWindow(m_window.get());
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
            settle();
            QCoreApplication::processEvents();
        }
        return *m_view;
    }
    // The object name belongs to the line edit inside the field, so the fields are searched
    // through it. A missing one is recorded by its identifier before null is returned.
    TimeValueField* field(const char* identifier)
    {
        for (auto* candidate : controls().findChildren<TimeValueField*>())
            if (candidate->lineEdit()->objectName() == QLatin1String(identifier))
                return candidate;
        ADD_FAILURE() << identifier;
        return nullptr;
    }
    // Types into the field and presses Return, as the user does.
    void type(const char* identifier, const QString& text)
    {
        QLineEdit* edit = field(identifier)->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        // Selecting everything makes the typed text replace the draft instead of being inserted
        // into it.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }
    // Moves the focus out of the field, which ends the editing. Tests call it before they set a
    // new selection, so that no field is still being edited.
    void leave()
    {
        m_elsewhere->setFocus(Qt::TabFocusReason);
        settle();
    }
    QPushButton* preset(int seconds)
    {
        return controls().findChild<QPushButton*>(QStringLiteral("selection.duration.%1").arg(seconds));
    }
    // The document is seeded first and the test's own selection is set afterwards, so the
    // selection always belongs to a source of the given length.
    void seed(double start, double end, double source)
    {
        seedProject(document(source), std::min(source, 30.0));
        vm().project().setSelection(selection(start, end, source));
    }

    // The window owns the view and the extra line edit as their parent, so the two plain pointers
    // are valid only while it exists. Whoever resets the window has to clear m_view too, or
    // controls() would return a deleted view.
    std::unique_ptr<QWidget> m_window;
    TimelineControlsView* m_view = nullptr;
    QLineEdit* m_elsewhere = nullptr;
};

TEST_F(TimelineControlsViewTest, TypedBoundsMoveTheSelectionWithTheirUndoNames)
{
    seed(40, 60, 120);
    type("selection.start", QStringLiteral("0:20"));
    // From 20 to the old end at 60 would be 40 s. The typed start is kept and the end is brought
    // to 20 + 30 = 50.
    EXPECT_EQ(vm().project().selection(), selection(20, 50, 120)) << "the end follows to 30 s after the start";
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Auswahlbeginn ändern"));
    // The end field was not typed into, yet it has to show the moved end in its usual format.
    EXPECT_EQ(field("selection.end")->draft(), QStringLiteral("00:50.00"));

    leave();
    vm().project().setSelection(selection(10, 20, 120));
    type("selection.end", QStringLiteral("50"));
    // The same limit from the other side: 10 to 50 would be 40 s, so the typed end stays and the
    // start moves to 20.
    EXPECT_EQ(vm().project().selection(), selection(20, 50, 120));
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Auswahlende ändern"));

    leave();
    // The shorter document is set before the selection, which is made for a source of 60.
    vm().project().setDocument(document(60));
    vm().project().setSelection(selection(0, 10, 60));
    type("selection.duration", QStringLiteral("30"));
    EXPECT_EQ(vm().project().selection(), selection(0, 30, 60));
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Auswahldauer ändern"));
}

TEST_F(TimelineControlsViewTest, ARefusedValueShowsItsMessageAndChangesNothing)
{
    seed(10, 20, 25);
    // 19.5 lies inside the file but only half a second before the end at 20. The short wording is
    // expected because the default layout is the inspector.
    type("selection.start", QStringLiteral("19.5"));
    EXPECT_EQ(field("selection.start")->validationMessage(), QStringLiteral("Mindestens 1 Sekunde vor dem Ende."));
    type("selection.end", QStringLiteral("26"));
    EXPECT_EQ(field("selection.end")->validationMessage(), QStringLiteral("Außerhalb der Audiodatei."));
    // The comma is read as a decimal sign, so this is half a second and is refused for its length.
    // The text "abc" below is refused for its format instead.
    type("selection.duration", QStringLiteral("0:00,5"));
    EXPECT_EQ(field("selection.duration")->validationMessage(), QStringLiteral("Die Dauer muss mindestens 1 Sekunde betragen."));
    type("selection.duration", QStringLiteral("abc"));
    EXPECT_EQ(field("selection.duration")->validationMessage(), QStringLiteral("Bitte mm:ss.SS eingeben."));
    // Four refused entries in a row must leave neither a changed selection nor an undo step.
    EXPECT_EQ(vm().project().selection(), selection(10, 20, 25));
    EXPECT_EQ(undoStack.count(), 0);

    // The end of the file is still a valid end, and a field that has refused a value has to accept
    // a good one afterwards.
    type("selection.end", QStringLiteral("25"));
    EXPECT_EQ(vm().project().selection(), selection(10, 25, 25));
}

// A preset, a boundary moved by a drag and a key each change the selection
// from elsewhere, also when the refused field's own value stays as it was.
TEST_F(TimelineControlsViewTest, ARefusedTextGivesWayToAChangeFromElsewhereAndToEscape)
{
    // The change runs after the typed text has been refused, and shown is what the field must then
    // display.
    struct Row {
        const char* name;
        const char* identifier;
        const char* typed;
        std::function<void()> change;
        const char* shown; // null: the selection's new length
    };
    // In the first two rows the change leaves the refused field's own value alone: the preset
    // moves only the end, the drag only the start. A field that reacted just to a new value of its
    // own would keep the refused text.
    const Row rows[] = {
        {"a preset keeps the start", "selection.start", "0:55", [this] { QTest::mouseClick(preset(20), Qt::LeftButton); },
         "00:10.00"},
        {"a drag moves the start", "selection.end", "99",
         [this] { vm().project().setSelection(selection(12, 25, 60)); }, "00:25.00"},
        {"a key nudges the start", "selection.duration", "abc", [this] { vm().nudgeSelection(10, KeyboardStep::normal); },
         nullptr},
        {"Escape in the field", "selection.start", "abc",
         [this] { QTest::keyClick(field("selection.start")->lineEdit(), Qt::Key_Escape); }, "00:10.00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one view, so each starts from 10 to 25 again, and leave() takes the focus
        // out of the field used by the row before.
        seed(10, 25, 60);
        controls();
        leave();
        type(row.identifier, QString::fromLatin1(row.typed));
        TimeValueField* refused = field(row.identifier);
        // Without this a text that was accepted by mistake would make the rest of the row
        // meaningless.
        ASSERT_TRUE(refused->validationMessage()) << "refused first";
        row.change();
        settle();
        // The nudge's step is not written into the table, so the expected length is read from the
        // selection after the key.
        const QString shown = row.shown ? QString::fromLatin1(row.shown) : formatTime(vm().project().selection()->duration(), true);
        EXPECT_EQ(refused->draft(), shown);
        EXPECT_FALSE(refused->validationMessage());
        EXPECT_FALSE(static_cast<TimeLineEdit*>(refused->lineEdit())->showsError()) << "the red symbol goes";
        // The hint has the field's name with ".validation" added. After the change it has to
        // explain the time format again and no longer repeat the refusal.
        auto* hint = controls().findChild<QWidget*>(QString::fromLatin1(row.identifier) + QStringLiteral(".validation"));
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->accessibleName(), QStringLiteral("Zeitformat Minuten:Sekunden.Hundertstel"));
    }
}

TEST_F(TimelineControlsViewTest, PassingThroughAFieldEditsNothing)
{
    // The start has more digits than the field shows. If leaving the field committed its text,
    // 12.347 would turn into 12.35.
    seed(12.347, 30, 60);
    controls();
    // The dirty state is compared as well, because writing the same values back would leave the
    // selection equal but could still mark the project as changed.
    const DirtyState before = vm().project().dirtyState();
    for (const char* identifier : {"selection.start", "selection.end", "selection.duration"}) {
        QTest::mouseClick(field(identifier)->lineEdit(), Qt::LeftButton);
        leave();
    }
    EXPECT_EQ(vm().project().selection(), selection(12.347, 30, 60)) << "not rounded to hundredths";
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(vm().project().dirtyState(), before);
}

TEST_F(TimelineControlsViewTest, AnIgnoredEditShowsTheModelsValueOnceTheFieldIsLeft)
{
    seed(10, 20, 60);
    markChanged();
    controls();
    // The gate is held before the export starts, so the export is still running while the start is
    // typed.
    exporter->exportGate().hold();
    ASSERT_TRUE(vm().exports().startExport(QUrl::fromLocalFile(QStringLiteral("/t/a.m4r")), ExportFileType::ringtone));
    settle();
    type("selection.start", QStringLiteral("5"));
    // 5 would be a valid start, so it is the running export that keeps the edit out of the
    // selection.
    EXPECT_EQ(vm().project().selection(), selection(10, 20, 60));
    leave();
    // The typed 5 must not stay in the field, or it would show a start that the project does not
    // have.
    EXPECT_EQ(field("selection.start")->draft(), QStringLiteral("00:10.00"));
    for (const int seconds : {10, 20, 30})
        EXPECT_FALSE(preset(seconds)->isEnabled()) << seconds << " while the export runs";
    exporter->exportGate().release();
    settle();
    // Nothing but the end of the export has happened in between, so the presets have to follow it
    // by themselves.
    EXPECT_TRUE(preset(10)->isEnabled());
}

TEST_F(TimelineControlsViewTest, QuickLengthsKeepTheStartAndMarkTheCurrentOne)
{
    // 19.995 is within the tolerance of the 20 s preset and 19.98 is not, which here shows in the
    // checked state of the button.
    seed(0, 19.995, 60);
    EXPECT_TRUE(preset(20)->isChecked());
    vm().project().setSelection(selection(0, 19.98, 60));
    EXPECT_FALSE(preset(20)->isChecked());
    EXPECT_EQ(preset(20)->text(), QStringLiteral("20 Sek."));
    EXPECT_EQ(preset(20)->accessibleName(), QStringLiteral("Auswahl auf 20 Sekunden setzen"));

    vm().project().setDocument(document(25));
    // From 10 there are 15 s left in this source. Only the 10 s preset fits, although the present
    // selection is shorter than all three.
    vm().project().setSelection(selection(10, 12, 25));
    EXPECT_TRUE(preset(10)->isEnabled());
    EXPECT_FALSE(preset(20)->isEnabled());
    EXPECT_FALSE(preset(30)->isEnabled());
    QTest::mouseClick(preset(10), Qt::LeftButton);
    EXPECT_EQ(vm().project().selection(), selection(10, 20, 25));
    EXPECT_TRUE(preset(10)->isChecked());
    // A checkable button switches itself off when it is clicked again. The selection does not
    // change here, so the view has to set the mark again.
    QTest::mouseClick(preset(10), Qt::LeftButton);
    EXPECT_TRUE(preset(10)->isChecked()) << "a click on the current length leaves it current";
}

TEST_F(TimelineControlsViewTest, ThirtySecondsFromTwelveSevenIsWithinTheLimit)
{
    seed(12.7, 20, 120);
    QTest::mouseClick(preset(30), Qt::LeftButton);
    // 12.7 + 30 − 12.7 gives 30.000000000000004 in binary. The assertion makes sure that the case
    // is really above 30, otherwise the badge check would prove nothing about the tolerance.
    ASSERT_GT(vm().project().selection()->duration(), 30.0) << "binary fractions put it a hair above";
    auto* badge = controls().findChild<SelectionLimitBadge*>();
    EXPECT_EQ(badge->text(), QStringLiteral("1–30 Sekunden"));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Gültige Dauer zwischen 1 und 30 Sekunden"));
    // 30.5 s is well past the tolerance, so the badge has to change its text and its accessible
    // name. The selection is made with unchecked so that it can be longer than the limit.
    vm().project().setSelection(TimeSelection::unchecked(10, 40.5, 120));
    EXPECT_EQ(badge->text(), QStringLiteral("Auswahl zu lang"));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Ungültig: Auswahl ist länger als 30 Sekunden"));
}

TEST_F(TimelineControlsViewTest, ThePickerChoosesTheBoundaryWithoutAnUndoStep)
{
    seed(10, 20, 60);
    auto* picker = controls().findChild<QWidget*>(QStringLiteral("selection.boundary"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->accessibleName(), QStringLiteral("Aktiver Schnittpunkt"));
    EXPECT_EQ(picker->width(), 150);
    const DirtyState before = vm().project().dirtyState();
    // The active boundary is a choice for editing and not a change to the project, so neither the
    // undo stack nor the dirty state may react.
    QTest::mouseClick(picker->findChild<QToolButton*>(QStringLiteral("selection.boundary.end")), Qt::LeftButton);
    EXPECT_EQ(vm().project().activeBoundary(), SelectionBoundary::end);
    EXPECT_EQ(undoStack.count(), 0);
    EXPECT_EQ(vm().project().dirtyState(), before);
    // The other direction: the picker has to follow a boundary that is set on the model.
    vm().project().setActiveBoundary(SelectionBoundary::start);
    EXPECT_TRUE(picker->findChild<QToolButton*>(QStringLiteral("selection.boundary.start"))->isChecked());
}

TEST_F(TimelineControlsViewTest, TheControlsShowOnlyWithASelectionAndNoRunningRecording)
{
    controls();
    // The view is built without a selection inside a window that is already shown, so it has to
    // hide itself.
    EXPECT_FALSE(m_view->isVisible());
    seed(10, 20, 60);
    EXPECT_TRUE(m_view->isVisible());
    EXPECT_EQ(m_view->accessibleName(), QStringLiteral("Auswahl-Inspektor"));
    const AudioSource microphone = AudioSource::inputDevice(microphoneDevice());
    // Of the three recording states tried here only Recording hides the controls. While a
    // recording is being prepared or stopped, the selection stays visible.
    Access::setRecordingState(vm(), recordingState());
    EXPECT_FALSE(m_view->isVisible());
    Access::setRecordingState(vm(), RecordingState::Preparing{microphone});
    EXPECT_TRUE(m_view->isVisible());
    // Stopping is built from the session of a recording, which is taken out of the state that the
    // helper makes.
    Access::setRecordingState(vm(), RecordingState::Stopping{std::get<RecordingState::Recording>(recordingState().value).session});
    EXPECT_TRUE(m_view->isVisible());
}

TEST_F(TimelineControlsViewTest, TheAdaptiveControlsUseTheWideRowWhenItFits)
{
    seed(10, 20, 60);
    const struct {
        int width;
        TimelineControlsView::Arrangement arrangement;
        const char* message;
    } rows[] = {
        {760, TimelineControlsView::Arrangement::narrowStack, "Mindestens 1 Sekunde vor dem Ende."},
        {1100, TimelineControlsView::Arrangement::wideRow, "Der Start muss mindestens 1 Sekunde vor dem Ende liegen."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.width);
        // The pointer is cleared together with the window that owns the view, so the next
        // controls() call builds a new one with this row's width.
        m_view = nullptr;
        m_window.reset();
        controls(TimelineControlsLayout::adaptive, row.width);
        QCoreApplication::processEvents();
        EXPECT_EQ(m_view->arrangement(), row.arrangement);
        type("selection.start", QStringLiteral("19.5"));
        // The same refused value shows which wording the arrangement uses: the full sentence in
        // the wide row and the short one in the stack.
        EXPECT_EQ(field("selection.start")->validationMessage(), QString::fromUtf8(row.message));
        // Only one start field may exist. If both arrangements kept their own set of fields, the
        // search by name could find the hidden one.
        EXPECT_EQ(m_view->findChildren<QLineEdit*>(QStringLiteral("selection.start")).size(), 1);
        saveScreenshot(m_window.get(), QStringLiteral("timeline-adaptive-%1").arg(row.width));
    }
}

TEST_F(TimelineControlsViewTest, ScreenshotOfTheInspector)
{
    seed(12.5, 27.5, 60);
    // seed() does not build the view, so this is the first call and its width of 290 takes effect.
    controls(TimelineControlsLayout::inspector, 290);
    EXPECT_EQ(m_view->arrangement(), TimelineControlsView::Arrangement::inspector);
    saveScreenshot(m_view, QStringLiteral("timeline-inspector"));
}

} // namespace
} // namespace belvane::test
