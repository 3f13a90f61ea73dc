// The result card and the iPhone hand-off dialog: the detail line, the card's
// buttons by file, the dialog's width, closing and staying open, and the
// steps as the screen reader reads them.
#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/ElidingLabel.h"
#include "BelvaneApp/presentation/ElidingLabel.h"
#include "BelvaneApp/panels/ExportResultView.h"
#include "BelvaneApp/dialogs/IPhoneHandoffGuide.h"
#include "BelvaneApp/dialogs/IPhoneHandoffDialog.h"
#include "BelvaneApp/dialogs/IPhoneHandoffStep.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace belvane::test {
namespace {

// Checks the card and the hand-off guide without running an export. The exported() helper builds a
// finished verification in which path, bit rate and duration can vary; card tests store it in the
// view model and construct the card from that stored value. Clicks are then observed through the
// fixture's fake file revealer, the view model's alert or a counting callback. The dialog and the
// guide need just a file URL, so their tests create them directly.
ExportVerification exported(const QString& path, std::int64_t bitRate = 256000, double duration = 30.0)
{
    return ExportVerification(QUrl::fromLocalFile(path), duration, QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, bitRate,
                              480000, true);
}

TEST(ExportResultDetailTest, TheDetailLineNamesFileFormatBitRateAndDuration)
{
    // Bit rate is cut to whole kbit/s while duration is rounded to hundredths: 255999 / 1000 gives
    // 255, not 256, but 29.996 s becomes 00:30.00, where cutting would give 00:29.99.
    const struct {
        std::int64_t bitRate;
        double duration;
        const char* expected;
    } rows[] = {
        {256000, 29.996, "Klingelton.m4a · AAC-LC / MPEG-4 · 256 kbit/s · 00:30.00"},
        {255999, 30.0, "Klingelton.m4a · AAC-LC / MPEG-4 · 255 kbit/s · 00:30.00"},
        {128000, 1.004, "Klingelton.m4a · AAC-LC / MPEG-4 · 128 kbit/s · 00:01.00"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ExportResultView::detailLine(exported(QStringLiteral("/t/Klingelton.m4a"), row.bitRate, row.duration)),
                  QString::fromUtf8(row.expected));
}

class ExportResultViewTest : public EditorViewModelFixture {
protected:
    // Runs before a test body creates its widgets, so sizes and screenshots start from the same
    // look.
    ExportResultViewTest() { useFixedViewLook(); }
    // Counts calls of the card's guide callback. GoogleTest builds a new fixture for each test, so
    // it starts at zero.
    int handoffs = 0;
};

TEST_F(ExportResultViewTest, TheCardOffersTheGuideForAnM4aAndTheFileOtherwise)
{
    // The extension decides the title and which button is offered, and its case must not matter:
    // .M4A behaves like .m4a, while .m4r takes the other branch.
    const struct {
        const char* path;
        const char* title;
        bool garageBand;
    } rows[] = {
        {"/t/Klingelton.m4a", "Für dein iPhone vorbereitet", true},
        {"/t/Klingelton.M4A", "Für dein iPhone vorbereitet", true},
        {"/t/Klingelton.m4r", "Klingeltondatei gespeichert", false},
    };
    for (const bool compact : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.path);
            Access::setLastExport(vm(), exported(QString::fromUtf8(row.path)));
            ExportResultView card(&vm(), *vm().project().lastExport(), compact, [this] { ++handoffs; });
            card.resize(compact ? 260 : 700, card.sizeHint().height());
            // Child widgets report isVisible() as false until their window is shown, so the
            // visibility checks below depend on this call.
            card.show();
            EXPECT_EQ(card.objectName(), QStringLiteral("export.result"));
            EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("export.result.title"))->text(), QString::fromUtf8(row.title));
            auto* reveal = card.findChild<QPushButton*>(QStringLiteral("export.reveal"));
            EXPECT_EQ(reveal->text(), QStringLiteral("Im Dateimanager zeigen"));
            // The guide and share buttons exclude each other: for each row exactly one of them is
            // visible.
            EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("export.iphone.show-guide"))->isVisible(), row.garageBand);
            EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("export.share"))->isVisible(), !row.garageBand);
            const auto* detail = card.findChild<ElidingLabel*>(QStringLiteral("export.result.detail"));
            EXPECT_EQ(detail->maximumLines(), compact ? 2 : 1);
            EXPECT_EQ(detail->toolTip(), QString::fromUtf8(row.path)) << "where the file went, in full";

            QTest::mouseClick(reveal, Qt::LeftButton);
            // Calling back() on an empty container is undefined, so the test must stop here if
            // nothing was recorded. The list grows across all six passes, which is why the last
            // entry is the one compared.
            ASSERT_FALSE(fileRevealer->revealed.empty());
            EXPECT_EQ(fileRevealer->revealed.back(), QUrl::fromLocalFile(QString::fromUtf8(row.path)));
            if (row.garageBand) {
                // The counter also runs on across passes, so the click is measured as a difference
                // of one.
                const int before = handoffs;
                QTest::mouseClick(card.findChild<QPushButton*>(QStringLiteral("export.iphone.show-guide")), Qt::LeftButton);
                EXPECT_EQ(handoffs, before + 1);
            }
        }
    }
}

// With no file manager and no folder opener the click says where the file is.
TEST_F(ExportResultViewTest, RevealAndShareSayWhereTheFileIsWhenNothingCanShowIt)
{
    fileRevealer->unavailable = true;
    // The .m4r ending makes the share button visible, so both buttons can be clicked. The angle
    // brackets could be taken for markup in a tooltip; the path must still arrive there unchanged.
    Access::setLastExport(vm(), exported(QStringLiteral("/home/nutzer/Musik/Ton <1>.m4r")));
    ExportResultView card(&vm(), *vm().project().lastExport(), false, {});
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("export.result.detail"))->toolTip(),
              QStringLiteral("/home/nutzer/Musik/Ton <1>.m4r"));
    for (const char* button : {"export.reveal", "export.share"}) {
        SCOPED_TRACE(button);
        // Cleared for each button, otherwise the second could pass on the alert raised by the
        // first.
        vm().setAlert(std::nullopt);
        QTest::mouseClick(card.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        settle();
        ASSERT_TRUE(vm().alert());
        EXPECT_EQ(vm().alert()->title, QStringLiteral("Ordner konnte nicht geöffnet werden"));
        // The message names the containing folder, not the file: /home/nutzer/Musik without "Ton
        // <1>.m4r".
        EXPECT_EQ(vm().alert()->message,
                  QStringLiteral("Kein Dateimanager hat geantwortet. Die Datei liegt im Ordner „/home/nutzer/Musik“."));
    }
}

TEST_F(ExportResultViewTest, AWideCardKeepsTheDetailOnOneElidedLine)
{
    Access::setLastExport(vm(), exported(QStringLiteral("/t/Ein sehr langer Name für einen Klingelton aus dem Urlaub.m4r")));
    ExportResultView card(&vm(), *vm().project().lastExport(), false, {});
    card.resize(560, card.sizeHint().height());
    card.show();
    // Lets pending layout and paint events run before the visible lines are read.
    QCoreApplication::processEvents();
    const auto* detail = card.findChild<ElidingLabel*>(QStringLiteral("export.result.detail"));
    const QStringList lines = detail->visibleLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.front().endsWith(QStringLiteral("…")));
    // Eliding affects what is drawn, not what is announced: a screen reader still gets the
    // complete detail line.
    EXPECT_EQ(detail->accessibleName(), ExportResultView::detailLine(*vm().project().lastExport()));
    saveScreenshot(&card, QStringLiteral("export-result-wide"));
}

TEST_F(ExportResultViewTest, TheSheetIsSevenHundredWideClosesByEscapeOrLaterAndStaysForTheFile)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/t/Klingelton.m4a"));
    int reveals = 0;
    for (const char* closer : {"escape", "later", "close"}) {
        SCOPED_TRACE(closer);
        auto* dialog = new IPhoneHandoffDialog(url, [&reveals] { ++reveals; }, &window);
        // Deletion on close is deferred through the event loop, so the pointer can still be asked
        // for its visibility right after closing. A new dialog is therefore needed for each way of
        // closing.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        EXPECT_EQ(dialog->width(), 700);
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_EQ(dialog->findChild<ElidingLabel*>(QStringLiteral("export.iphone-sheet.file"))->fullText(), QStringLiteral("Klingelton.m4a"));
        auto* share = dialog->findChild<QPushButton*>(QStringLiteral("export.share"));
        EXPECT_EQ(share->text(), QStringLiteral("Im Dateimanager zeigen"));
        // Clicked once per pass, which accounts for the total of three at the end; a closing
        // action that also revealed the file would push the count higher.
        QTest::mouseClick(share, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << "showing the file leaves the guide open";
        auto* close = dialog->findChild<QToolButton*>(QStringLiteral("export.iphone-sheet.close"));
        EXPECT_EQ(close->accessibleName(), QStringLiteral("Schließen"));
        EXPECT_EQ(close->toolTip(), QStringLiteral("Anleitung schließen"));
        // The loop variable is a C string, so it is wrapped in std::string to compare the text
        // instead of the pointers.
        if (std::string(closer) == "escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else if (std::string(closer) == "later")
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("export.iphone-sheet.later")), Qt::LeftButton);
        else
            QTest::mouseClick(close, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(reveals, 3);
}

// The 700-pixel dialog wraps the step titles; the cards and the guide take the
// wrapped height from the first frame on, at the default and a large font.
TEST_F(ExportResultViewTest, TheSheetShowsEveryStepCardWhole)
{
    QWidget window;
    window.resize(1080, 720);
    window.show();
    for (const int points : {10, 14}) {
        SCOPED_TRACE(points);
        QFont font = QApplication::font();
        font.setPointSize(points);
        // The font is application-wide and has to be set before the dialog is built, so that its
        // first layout already uses the tested size.
        QApplication::setFont(font);
        auto* dialog = new IPhoneHandoffDialog(QUrl::fromLocalFile(QStringLiteral("/t/Klingelton.m4a")), [] {}, &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QCoreApplication::processEvents();
        const auto* guide = dialog->findChild<IPhoneHandoffGuide*>();
        ASSERT_NE(guide, nullptr);
        // The guide's rectangle is translated into dialog coordinates, because a child's own
        // rect() starts at zero and would say nothing about clipping by the dialog.
        EXPECT_TRUE(dialog->rect().contains(QRect(guide->mapTo(dialog, QPoint()), guide->size())));
        const QList<IPhoneHandoffStep*> steps = dialog->findChildren<IPhoneHandoffStep*>();
        ASSERT_EQ(steps.size(), 3);
        for (const IPhoneHandoffStep* step : steps) {
            // heightForWidth() is the height the wrapped text needs at the width the step really
            // received; anything lower would cut off a line. The next check covers the other way
            // to lose content, a tall enough card reaching beyond the guide.
            EXPECT_GE(step->height(), step->heightForWidth(step->width())) << step->title().toStdString();
            EXPECT_TRUE(guide->rect().contains(QRect(step->mapTo(guide, QPoint()), step->size())))
                << step->title().toStdString();
        }
        saveScreenshot(dialog, QStringLiteral("iphone-sheet-%1pt").arg(points));
        dialog->reject();
        QCoreApplication::processEvents();
    }
    // The loop leaves the application font at 14 points, so the fixed look is applied again.
    useFixedViewLook();
}

TEST_F(ExportResultViewTest, TheStepsReadAsOneElementEachAndTheFirstIsTheAction)
{
    IPhoneHandoffGuide guide(QUrl::fromLocalFile(QStringLiteral("/t/Klingelton.m4a")));
    guide.resize(656, guide.sizeHint().height());
    guide.show();
    EXPECT_EQ(guide.objectName(), QStringLiteral("export.iphone-guide"));
    // The accessible name joins step number, title and hint into one sentence, so a reader needs a
    // single stop per step. The flag marks the one step that can be triggered from here.
    const struct {
        const char* identifier;
        const char* name;
        bool action;
    } rows[] = {
        {"export.iphone.step.airdrop", "Schritt 1: Aufs iPhone übertragen. Per Kabel, Cloud oder Nachricht", true},
        {"export.iphone.step.garageband", "Schritt 2: In GarageBand öffnen. Auf dem iPhone", false},
        {"export.iphone.step.ringtone", "Schritt 3: Als Klingelton exportieren. Teilen → Klingelton", false},
    };
    for (const auto& row : rows) {
        auto* step = guide.findChild<IPhoneHandoffStep*>(QString::fromLatin1(row.identifier));
        ASSERT_NE(step, nullptr) << row.identifier;
        EXPECT_EQ(step->accessibleName(), QString::fromUtf8(row.name));
        EXPECT_EQ(step->isAction(), row.action);
        EXPECT_GE(step->height(), 54);
    }
    // The symbols carry no information of their own; the invisible state tells assistive
    // technology to pass over them.
    for (DecorativeSymbol* chevron : guide.findChildren<DecorativeSymbol*>()) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(chevron);
        ASSERT_NE(element, nullptr);
        EXPECT_TRUE(element->state().invisible);
    }
    saveScreenshot(&guide, QStringLiteral("export-iphone-guide"));
}

TEST_F(ExportResultViewTest, ScreenshotOfTheSheet)
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    // This dialog lives on the stack, so it must not delete itself on close. Being declared after
    // its parent window, it is also destroyed before the parent could delete it as a child.
    IPhoneHandoffDialog dialog(QUrl::fromLocalFile(QStringLiteral("/t/Klingelton.m4a")), {}, &window);
    dialog.open();
    // Recomputes the size from the contents; the width must still be 700 afterwards, so it does
    // not depend on the text.
    dialog.adjustSize();
    saveScreenshot(&dialog, QStringLiteral("export-iphone-sheet"));
    EXPECT_EQ(dialog.width(), 700);
}

} // namespace
} // namespace belvane::test
