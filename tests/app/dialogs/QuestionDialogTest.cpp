/*
 * Checks the editor's two question dialogs, the one for unsaved changes and the one for project
 * recovery, on real widgets: button roles, texts and default, left-to-right order under a
 * desktop's layout rule, and the effect of Escape. Each test hands a freshly made dialog to Shown,
 * which shows it and waits until it is exposed, and then reads its button box or sends it keys and
 * clicks. The outcome comes back through chosen(), result() and the dialog's visibility.
 * ButtonLayoutStyle takes the part of the desktop, so an order can be tested without that desktop
 * running.
 */
#include "BelvaneApp/dialogs/EditorQuestions.h"
#include "BelvaneApp/dialogs/QuestionDialog.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QApplication>
#include <QStyle>

#include <QDialogButtonBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace belvane {
namespace {

// A desktop's rule for dialog buttons, as its platform theme answers it.
class ButtonLayoutStyle final : public QProxyStyle {
public:
    explicit ButtonLayoutStyle(QDialogButtonBox::ButtonLayout layout)
        : m_layout(layout)
    {
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // Only this hint is answered here; QDialogButtonBox asks for it when it lays out its
        // buttons. Every other hint goes on to the proxied style, so the look and the metrics stay
        // as they were.
        if (hint == SH_DialogButtonLayout)
            return m_layout;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QDialogButtonBox::ButtonLayout m_layout;
};

// Owns the dialog for one scope. The factories get a null parent in these tests, so no QObject
// parent deletes it as well.
struct Shown {
    std::unique_ptr<QuestionDialog> dialog;

    explicit Shown(QuestionDialog* made)
        : dialog(made)
    {
        dialog->show();
        // EXPECT and not ASSERT, because the ASSERT macros return from the function and do not
        // compile in a constructor. A dialog that is not exposed is recorded as a failure and the
        // test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Lets pending layout events run, so that positions read afterwards are the final ones.
        QCoreApplication::processEvents();
    }
    // Null if the dialog has no button box. order() and button() go through it, so the box has to
    // exist before they are called.
    QDialogButtonBox* box() const { return dialog->findChild<QDialogButtonBox*>(); }
    // The buttons' texts from left to right, as the user sees them.
    QStringList order() const
    {
        std::vector<QPushButton*> buttons;
        for (QAbstractButton* button : box()->buttons())
            buttons.push_back(qobject_cast<QPushButton*>(button));
        // The order of buttons() says nothing certain about places on the screen, so the buttons
        // are sorted by the global x of their left edge.
        std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) {
            return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
        });
        QStringList texts;
        for (QPushButton* button : buttons) {
            EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
            texts << button->text();
        }
        return texts;
    }
    // The match is exact, down to the space before the ellipsis in "Exportieren …"; null if no
    // button has the text.
    QPushButton* button(const QString& text) const
    {
        for (QAbstractButton* button : box()->buttons()) {
            if (button->text() == text)
                return qobject_cast<QPushButton*>(button);
        }
        return nullptr;
    }
};

struct RoleRow {
    const char* text;
    QDialogButtonBox::ButtonRole role;
    bool isDefault;
};

TEST(QuestionDialog, TheButtonsCarryTheirRolesTextsAndDefault)
{
    struct Question {
        QuestionDialog* dialog;
        std::vector<RoleRow> rows;
    };
    const Question questions[] = {
        {makeUnsavedChangesQuestion(nullptr),
         {{"Exportieren …", QDialogButtonBox::AcceptRole, true},
          {"Änderungen verwerfen", QDialogButtonBox::DestructiveRole, false},
          {"Abbrechen", QDialogButtonBox::RejectRole, false}}},
        {makeRecoveryPrompt(nullptr, QStringLiteral("Projekt wiederherstellen?"), QStringLiteral("x")),
         {{"Wiederherstellen", QDialogButtonBox::AcceptRole, true},
          {"Verwerfen", QDialogButtonBox::DestructiveRole, false}}},
    };
    for (const Question& question : questions) {
        const Shown shown(question.dialog);
        SCOPED_TRACE(shown.dialog->objectName().toStdString());
        ASSERT_NE(shown.box(), nullptr);
        // The rows below only prove that the listed buttons exist, so an extra button would be
        // noticed here alone. Expected are three for unsaved changes and two for recovery, which
        // has no reject button.
        EXPECT_EQ(shown.box()->buttons().size(), static_cast<qsizetype>(question.rows.size()));
        for (const RoleRow& row : question.rows) {
            QPushButton* button = shown.button(QString::fromUtf8(row.text));
            ASSERT_NE(button, nullptr) << row.text;
            EXPECT_EQ(shown.box()->buttonRole(button), row.role) << row.text;
            EXPECT_EQ(button->isDefault(), row.isDefault) << row.text;
        }
    }
}

TEST(QuestionDialog, TheDesktopsRuleOrdersTheButtons)
{
    struct LayoutRow {
        QDialogButtonBox::ButtonLayout layout;
        QStringList order;
    };
    // The same three buttons in both rows: GNOME puts the accepting one last, KDE puts it first
    // and the rejecting one last.
    const LayoutRow rows[] = {
        {QDialogButtonBox::GnomeLayout,
         {QStringLiteral("Änderungen verwerfen"), QStringLiteral("Abbrechen"), QStringLiteral("Exportieren …")}},
        {QDialogButtonBox::KdeLayout,
         {QStringLiteral("Exportieren …"), QStringLiteral("Änderungen verwerfen"), QStringLiteral("Abbrechen")}},
    };
    for (const LayoutRow& row : rows) {
        // Declared before shown and therefore destroyed after it: setStyle() takes no ownership,
        // and the box must not outlive its style.
        ButtonLayoutStyle style(row.layout);
        const Shown shown(makeUnsavedChangesQuestion(nullptr));
        ASSERT_NE(shown.box(), nullptr);
        shown.box()->setStyle(&style);
        // The new style changes the layout; the events have to run before the positions are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.order().join(QStringLiteral(" | ")).toStdString(),
                  row.order.join(QStringLiteral(" | ")).toStdString());
        // Return still takes the default, wherever it stands.
        QTest::keyClick(shown.dialog.get(), Qt::Key_Return);
        EXPECT_EQ(shown.dialog->chosen(), static_cast<int>(UnsavedChangesChoice::exportProject));
    }
}

TEST(QuestionDialog, EscapeDismissesUnlessTheQuestionInsists)
{
    const Shown question(makeUnsavedChangesQuestion(nullptr));
    QTest::keyClick(question.dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(question.dialog->isVisible());
    EXPECT_EQ(question.dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(question.dialog->chosen()) << "Escape is no choice, not even Abbrechen";

    // The recovery prompt stays open on Escape and closes through a button; a click on "Verwerfen"
    // is recorded as discard.
    const Shown prompt(makeRecoveryPrompt(nullptr, QStringLiteral("Projekt wiederherstellen?"), QStringLiteral("x")));
    QTest::keyClick(prompt.dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(prompt.dialog->isVisible());
    QTest::mouseClick(prompt.button(QStringLiteral("Verwerfen")), Qt::LeftButton);
    EXPECT_FALSE(prompt.dialog->isVisible());
    EXPECT_EQ(prompt.dialog->chosen(), static_cast<int>(RecoveryChoice::discard));
}

// For a person to look at: the questions in the order this desktop gives them
// (run under Xvfb with XDG_CURRENT_DESKTOP=GNOME or KDE to compare).
TEST(QuestionDialog, ScreenshotsInThisDesktopsOrder)
{
    // The layout's number becomes part of the file name, so pictures taken under different
    // desktops do not overwrite each other: layout2 for KDE, layout3 for GNOME.
    const QString layout = QString::number(QApplication::style()->styleHint(QStyle::SH_DialogButtonLayout));
    const Shown unsaved(makeUnsavedChangesQuestion(nullptr));
    EXPECT_FALSE(test::saveScreenshot(unsaved.dialog.get(), QStringLiteral("question-unsaved-layout") + layout).isEmpty());
    const Shown recovery(makeRecoveryPrompt(nullptr, QStringLiteral("Projekt wiederherstellen?"),
                                            recoveryMessage(std::nullopt)));
    EXPECT_FALSE(test::saveScreenshot(recovery.dialog.get(), QStringLiteral("question-recovery-layout") + layout).isEmpty());
}

} // namespace
} // namespace belvane
