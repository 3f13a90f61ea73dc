/*
 * Drives a time field in a real window with synthetic clicks and keys, and checks what it commits,
 * what text it shows and what its hint says. FieldWindow builds the window and offers a user's
 * steps: focus, type, leave. A QSignalSpy records valueCommitted, and committedValues turns that
 * record into numbers to compare. The rule behind the tests is that Return or leaving the field
 * commits an acceptable text, while a menu, an alert or a value set by the caller does not.
 */
#include "BelvaneApp/controls/TimeLineEdit.h"
#include "BelvaneApp/controls/TimeValueField.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace belvane {
namespace {

// A window with the field and a second line edit to move the focus to.
struct FieldWindow {
    FieldWindow()
    {
        test::useFixedViewLook();
        auto* layout = new QVBoxLayout(&window);
        field = new TimeValueField(QStringLiteral("Start"), QStringLiteral("timeline.start"), &window);
        other = new QLineEdit(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        // Both children are found by object name: the field gives its identifier to the line edit
        // and the same with ".validation" to the hint. A renamed child leaves a null pointer here.
        edit = field->findChild<TimeLineEdit*>(QStringLiteral("timeline.start"));
        hint = field->findChild<QLabel*>(QStringLiteral("timeline.start.validation"));
        window.show();
        // Qt gives keyboard focus to widgets of the active window, so the window has to be active
        // before a test clicks or types.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoreApplication::processEvents();
    }

    void focusField()
    {
        // A failed ASSERT returns from this helper alone; the calling test runs on.
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(edit->hasFocus());
    }

    void type(const QString& text)
    {
        focusField();
        // Clearing after the click keeps the digits shown before out of the typed text. With an
        // empty `text` no key follows, and the field is simply left empty.
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // Gives the focus to the second line edit with the reason the Tab key would give, which the
    // field takes as the user leaving.
    void leave() { other->setFocus(Qt::TabFocusReason); }

    QString hintText() const { return hint->text(); }

    bool hintHidden() const
    {
        // Asks the accessibility interface because the label keeps the format text even without a
        // refusal; what counts is whether a screen reader is told that it is invisible.
        return QAccessible::queryAccessibleInterface(hint)->state().invisible;
    }

    QWidget window;
    TimeValueField* field = nullptr;
    QLineEdit* other = nullptr;
    TimeLineEdit* edit = nullptr;
    QLabel* hint = nullptr;
};

// The signal's first argument is the time in seconds. Each emission gives one entry, in order, so
// a commit made twice shows as a repeated number.
std::vector<double> committedValues(const QSignalSpy& spy)
{
    std::vector<double> values;
    for (const QList<QVariant>& call : spy)
        values.push_back(call.at(0).toDouble());
    return values;
}

TEST(TimeValueField, showsTheCallersValueWithItsCaptionAndFormatHint)
{
    FieldWindow w;
    // 65.25 seconds are one minute and 5.25 seconds, hence 01:05.25 below.
    w.field->setValue(65.25);
    ASSERT_NE(w.edit, nullptr);
    ASSERT_NE(w.hint, nullptr);
    EXPECT_EQ(w.edit->text(), QStringLiteral("01:05.25"));
    EXPECT_EQ(w.edit->placeholderText(), QStringLiteral("mm:ss.SS"));
    EXPECT_EQ(w.edit->accessibleName(), QStringLiteral("Start, Zeit im Format Minuten Doppelpunkt Sekunden"));
    EXPECT_EQ(w.field->findChild<QLabel*>(QStringLiteral("timeline.start.label"))->text(), QStringLiteral("Start"));
    EXPECT_EQ(w.hintText(), QStringLiteral("mm:ss.SS"));
    EXPECT_EQ(w.hint->toolTip(), QStringLiteral("<p>Zeitformat Minuten:Sekunden.Hundertstel</p>"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.hint)->text(QAccessible::Description),
              QStringLiteral("Zeitformat Minuten:Sekunden.Hundertstel"));
    EXPECT_TRUE(w.hintHidden());
    EXPECT_FALSE(w.edit->showsError());
    test::saveScreenshot(&w.window, QStringLiteral("time-value-field"));
    EXPECT_GE(w.edit->width(), 96);
    EXPECT_LE(w.edit->width(), 126);

    // The accessible name contains the title, so a later setTitle has to renew it as well.
    w.field->setTitle(QStringLiteral("Ende"));
    EXPECT_EQ(w.edit->accessibleName(), QStringLiteral("Ende, Zeit im Format Minuten Doppelpunkt Sekunden"));
}

TEST(TimeValueField, readsTypedTimesOnReturnAndRefusesWhatIsNoTime)
{
    struct Row { QString typed; std::optional<double> committed; QString shown; };
    // Blanks around the text are ignored, a comma works as the decimal point and a bare number
    // means seconds: " 1:05,5 " is 60 + 5.5 = 65.5, and "75" is shown as 01:15.00. After a colon,
    // 60 seconds are no time, and neither is an empty text. A refused text stays as typed, so that
    // the user can correct it.
    const Row rows[] = {
        {QStringLiteral(" 1:05,5 "), 65.5, QStringLiteral("01:05.50")},
        {QStringLiteral("75"), 75.0, QStringLiteral("01:15.00")},
        {QStringLiteral("1:60"), std::nullopt, QStringLiteral("1:60")},
        {QStringLiteral("abc"), std::nullopt, QStringLiteral("abc")},
        {QString(), std::nullopt, QString()},
    };
    for (const Row& row : rows) {
        // A new window for each row, so that no message, focus or commit carries over from the row
        // before.
        FieldWindow w;
        QSignalSpy spy(w.field, &TimeValueField::valueCommitted);
        w.type(row.typed);
        QTest::keyClick(w.edit, Qt::Key_Return);
        EXPECT_EQ(w.edit->text(), row.shown) << row.typed.toStdString();
        EXPECT_TRUE(w.edit->hasFocus()) << row.typed.toStdString();
        if (row.committed) {
            EXPECT_EQ(committedValues(spy), std::vector<double>{*row.committed});
            EXPECT_EQ(w.field->validationMessage(), std::nullopt);
            EXPECT_FALSE(w.edit->showsError());
            continue;
        }
        EXPECT_EQ(spy.count(), 0) << row.typed.toStdString();
        EXPECT_EQ(w.field->validationMessage(), QStringLiteral("Bitte mm:ss.SS eingeben."));
        EXPECT_EQ(w.hintText(), QStringLiteral("Bitte mm:ss.SS eingeben."));
        EXPECT_EQ(w.hint->palette().color(QPalette::WindowText), QColor(255, 59, 48));
        EXPECT_TRUE(w.edit->showsError());
        EXPECT_FALSE(w.hintHidden());
    }
}

TEST(TimeValueField, showsTheCheckersRefusalUntilAnAcceptedCommit)
{
    FieldWindow w;
    QSignalSpy spy(w.field, &TimeValueField::valueCommitted);
    // The checker gets the parsed seconds, so it is asked about texts that are already valid
    // times: 45 is above 30 and refused, 12 passes.
    w.field->setValidation([](double seconds) -> std::optional<QString> {
        if (seconds > 30)
            return QStringLiteral("Höchstens 30 Sekunden <b>lang</b>.");
        return std::nullopt;
    });
    w.type(QStringLiteral("45"));
    QTest::keyClick(w.edit, Qt::Key_Return);
    const QString refusal = QStringLiteral("Höchstens 30 Sekunden <b>lang</b>.");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(w.edit->text(), QStringLiteral("45"));
    EXPECT_EQ(w.hintText(), refusal);
    // The message contains markup on purpose. The label shows it as plain text, the tooltip is
    // rich text and needs the angle brackets escaped, and the accessible texts carry the message
    // unchanged.
    EXPECT_EQ(w.hint->textFormat(), Qt::PlainText);
    EXPECT_EQ(w.hint->toolTip(), QStringLiteral("<p>Höchstens 30 Sekunden &lt;b&gt;lang&lt;/b&gt;.</p>"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.hint)->text(QAccessible::Description), refusal) << "plain, not the markup";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.hint)->text(QAccessible::Name), refusal);
    EXPECT_FALSE(w.hintHidden());
    test::saveScreenshot(&w.window, QStringLiteral("time-value-field-refused"));

    // Leaving a refused text checks it again and keeps the message.
    w.leave();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(w.field->validationMessage(), refusal);

    w.type(QStringLiteral("12"));
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_EQ(committedValues(spy), std::vector<double>{12.0});
    EXPECT_EQ(w.hintText(), QStringLiteral("mm:ss.SS"));
    EXPECT_TRUE(w.hintHidden());
    EXPECT_FALSE(w.edit->showsError());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(w.hint)->text(QAccessible::Description),
              QStringLiteral("Zeitformat Minuten:Sekunden.Hundertstel"))
        << "the refusal is no longer described";
}

TEST(TimeValueField, leavingCommitsTheShownTextEvenUnedited)
{
    FieldWindow w;
    // Two decimals are shown, so 12.347 becomes 00:12.35. The commit reads that text back, and an
    // unedited visit thus reports 12.35 instead of the caller's 12.347.
    w.field->setValue(12.347);
    EXPECT_EQ(w.edit->text(), QStringLiteral("00:12.35"));
    QSignalSpy spy(w.field, &TimeValueField::valueCommitted);
    w.focusField();
    w.leave();
    EXPECT_EQ(committedValues(spy), std::vector<double>{12.35});

    // Return, then leaving, commits the same value twice.
    w.type(QStringLiteral("3"));
    QTest::keyClick(w.edit, Qt::Key_Return);
    w.leave();
    EXPECT_EQ(committedValues(spy), (std::vector<double>{12.35, 3.0, 3.0}));
}

TEST(TimeValueField, aValueFromElsewhereWaitsWhileTheUserTypes)
{
    FieldWindow w;
    w.field->setValue(5);
    QSignalSpy spy(w.field, &TimeValueField::valueCommitted);
    // The caller takes what it is given.
    QObject::connect(w.field, &TimeValueField::valueCommitted, w.field, &TimeValueField::setValue);
    w.type(QStringLiteral("7"));
    // The 9 must not replace a text that is being typed. It does not come back later either:
    // leaving commits 7, and the connected setValue makes 7 the caller's value.
    w.field->setValue(9);
    EXPECT_EQ(w.edit->text(), QStringLiteral("7"));
    w.leave();
    EXPECT_EQ(committedValues(spy), std::vector<double>{7.0});
    EXPECT_EQ(w.edit->text(), QStringLiteral("00:07.00"));

    // The focus is elsewhere now, so a value from the caller is shown at once.
    w.field->setValue(20.5);
    EXPECT_EQ(w.edit->text(), QStringLiteral("00:20.50"));
}

TEST(TimeValueField, showsTheCallersValueAgainWhenTheCallerIgnoredOrChangedTheCommit)
{
    FieldWindow w;
    w.field->setValue(10);
    // Ignored: the caller's value stays 10.
    w.type(QStringLiteral("20"));
    QTest::keyClick(w.edit, Qt::Key_Return);
    // Return writes the accepted time in full form although nobody took it over. The caller's 10
    // comes back when the focus leaves.
    EXPECT_EQ(w.edit->text(), QStringLiteral("00:20.00"));
    w.leave();
    EXPECT_EQ(w.edit->text(), QStringLiteral("00:10.00"));

    // Clamped: the caller keeps at most 15.
    QObject::connect(w.field, &TimeValueField::valueCommitted, w.field,
            [&w](double seconds) { w.field->setValue(std::min(seconds, 15.0)); });
    // The slot calls setValue while the field is still emitting its signal, and that value has to
    // win over the typed one: min(20, 15) gives 15.
    w.type(QStringLiteral("20"));
    w.leave();
    EXPECT_EQ(w.edit->text(), QStringLiteral("00:15.00"));
}

// Qt reports a focus loss for a popup and for another active window too, with reasons of their
// own. Neither means that the user is done, so the field must tell them from a real leaving.
TEST(TimeValueField, aMenuOrAnAlertWhileTypingCommitsNothing)
{
    FieldWindow w;
    QSignalSpy spy(w.field, &TimeValueField::valueCommitted);
    w.type(QStringLiteral("4"));

    QMenu menu(&w.window);
    menu.addAction(QStringLiteral("Eintrag"));
    menu.popup(w.edit->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::processEvents();
    menu.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);

    QMessageBox alert(QMessageBox::Warning, QStringLiteral("Hinweis"), QStringLiteral("Text"), QMessageBox::Ok,
                      &w.window);
    // open() returns at once, where exec() would block the test until the alert is answered.
    alert.open();
    QApplication::setActiveWindow(&alert);
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(w.edit->text(), QStringLiteral("4"));
    // A value from elsewhere still waits: the user has not left the field.
    w.field->setValue(8);
    EXPECT_EQ(w.edit->text(), QStringLiteral("4"));

    alert.close();
    // With its window active again the line edit has the focus back, so leave() is a real leaving.
    // The single 4.0 also shows that the interruptions left no late commit behind.
    QApplication::setActiveWindow(&w.window);
    QCoreApplication::processEvents();
    w.leave();
    EXPECT_EQ(committedValues(spy), std::vector<double>{4.0});
}

TEST(TimeValueField, doesNotTakeTheWindowsFirstFocus)
{
    test::useFixedViewLook();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new TimeValueField(QStringLiteral("Start"), QStringLiteral("timeline.start"), &window);
    layout->addWidget(field);
    field->setValue(12.347);
    QSignalSpy spy(field, &TimeValueField::valueCommitted);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QCoreApplication::processEvents();
    // A second round also handles what the first one posted, such as a late focus change.
    QCoreApplication::processEvents();
    EXPECT_FALSE(field->lineEdit()->hasFocus());
    EXPECT_EQ(spy.count(), 0);

    // Tab still reaches it, and leaving it then commits.
    field->lineEdit()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    field->lineEdit()->clearFocus();
    EXPECT_EQ(committedValues(spy), std::vector<double>{12.35});
}

} // namespace
} // namespace belvane
