// The export bar on the view model's test kit: the export through the save
// panel's answer, the card and the hand-off dialog after .m4a and .m4r files,
// cancelling, the fade switches with undo and ignored edits, the notes below
// the controls, and the adaptive arrangement.
#include "BelvaneApp/panels/ExportBarView.h"
#include "BelvaneApp/panels/ExportResultView.h"
#include "BelvaneApp/controls/FadeControls.h"
#include "BelvaneApp/dialogs/IPhoneHandoffDialog.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace belvane::test {
namespace {

class ExportBarViewTest : public EditorViewModelFixture {
protected:
    ExportBarViewTest() { useFixedViewLook(); }

    // The arguments count only when the bar is created; later calls return the existing one as it
    // is. To change the layout or idleDetails through them, reset m_bar first.
    ExportBarView& bar(ExportBarLayout layout = ExportBarLayout::adaptive, bool idleDetails = true)
    {
        if (!m_bar) {
            m_bar = std::make_unique<ExportBarView>(&vm(), layout, idleDetails);
            m_bar->resize(layout == ExportBarLayout::inspector ? 300 : 900, 160);
            m_bar->show();
            settle();
        }
        return *m_bar;
    }
    // The function returns a value, so ASSERT cannot be used; a missing control is recorded with
    // its name and null is returned.
    template <typename T = QWidget>
    T* control(const char* name)
    {
        auto* found = bar().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void seedChangedSong()
    {
        seedProject(document(60.0), 20.0);
        markChanged();
    }
    void clickIPhone(const QString& destination)
    {
        // The answer has to be in place before the click, because the save dialog is asked as a
        // result of it.
        destinationChooser->answer = QUrl::fromLocalFile(destination);
        QTest::mouseClick(control<QPushButton>("export.iphone"), Qt::LeftButton);
        settle();
    }
    FadeControls* fades() { return bar().findChild<FadeControls*>(); }
    QString cardTitle() { return control<QLabel>("export.result.title")->text(); }
    // Both parts are needed: there may be no dialog yet, or a closed one that still exists.
    bool sheetShown() { return bar().handoffDialog() && bar().handoffDialog()->isVisible(); }
    void closeSheet()
    {
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(bar().handoffDialog());
        QTest::keyClick(bar().handoffDialog(), Qt::Key_Escape);
        settle();
    }

    std::unique_ptr<ExportBarView> m_bar;
};

TEST_F(ExportBarViewTest, AnM4aInAnyCaseShowsTheCardAndOpensTheSheet)
{
    for (const char* name : {"Song.m4a", "Song.M4A"}) {
        SCOPED_TRACE(name);
        // A new bar for each spelling, so that a sheet or card from the first round cannot pass
        // for one of the second.
        m_bar.reset();
        seedChangedSong();
        bar();
        clickIPhone(QStringLiteral("/tmp/t/") + QString::fromLatin1(name));
        ASSERT_FALSE(destinationChooser->requests.empty());
        // The iPhone button asks for the GarageBand type, and the suggested name is the document's
        // own, still with its .mp3 ending.
        EXPECT_EQ(destinationChooser->requests.back().fileType, ExportFileType::garageBand);
        EXPECT_EQ(destinationChooser->requests.back().suggestedName, QStringLiteral("song.mp3"));
        ASSERT_TRUE(vm().project().lastExport());
        EXPECT_TRUE(control("export.result")->isVisible());
        EXPECT_EQ(cardTitle(), QStringLiteral("Für dein iPhone vorbereitet"));
        EXPECT_TRUE(control("export.iphone.show-guide")->isVisible());
        // The card offers either the guide or sharing: the guide after an .m4a, sharing after an
        // .m4r.
        EXPECT_FALSE(control("export.result")->findChild<QWidget*>(QStringLiteral("export.share"))->isVisible());
        auto* dialog = bar().findChild<QDialog*>(QStringLiteral("export.iphone-sheet"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(bar().showsIPhoneHandoff());
        closeSheet();
    }
}

// The second export changes the type of the last file, and the bar has to follow: the sheet closes
// by itself, and the card changes its title and swaps the guide for sharing.
TEST_F(ExportBarViewTest, AnM4rAfterwardsClosesTheSheetAndNamesTheRingtone)
{
    seedChangedSong();
    clickIPhone(QStringLiteral("/tmp/t/Song.m4a"));
    ASSERT_TRUE(sheetShown());

    destinationChooser->answer = QUrl::fromLocalFile(QStringLiteral("/tmp/t/Song.m4r"));
    // The dialog is window-modal; the menu is reached the way the window's menu command would.
    control<QPushButton>("export.save")->menu()->findChild<QAction*>(QStringLiteral("export.save.ringtone"))->trigger();
    settle();
    EXPECT_EQ(destinationChooser->requests.back().fileType, ExportFileType::ringtone);
    EXPECT_EQ(vm().project().lastExport()->url, QUrl::fromLocalFile(QStringLiteral("/tmp/t/Song.m4r")));
    EXPECT_FALSE(sheetShown());
    EXPECT_FALSE(bar().showsIPhoneHandoff());
    EXPECT_EQ(cardTitle(), QStringLiteral("Klingeltondatei gespeichert"));
    EXPECT_FALSE(control("export.iphone.show-guide")->isVisible());
    EXPECT_TRUE(control("export.result")->findChild<QWidget*>(QStringLiteral("export.share"))->isVisible());
}

TEST_F(ExportBarViewTest, NextStepsReopensAClosedSheet)
{
    seedChangedSong();
    clickIPhone(QStringLiteral("/tmp/t/Song.m4a"));
    closeSheet();
    EXPECT_FALSE(sheetShown());
    // Closing with Escape also resets the bar's own flag, so the button below starts from a closed
    // state.
    EXPECT_FALSE(bar().showsIPhoneHandoff());

    QTest::mouseClick(control<QPushButton>("export.iphone.show-guide"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(sheetShown());
}

TEST_F(ExportBarViewTest, ARepeatedExportToTheSameFileLeavesTheSheetClosed)
{
    seedChangedSong();
    clickIPhone(QStringLiteral("/tmp/t/Song.m4a"));
    closeSheet();
    EXPECT_FALSE(sheetShown());
    // Unchanged project: the export goes again to the very same file.
    clickIPhone(QStringLiteral("/tmp/t/Song.m4a"));
    // Two calls prove that the second export really ran, so the sheet stays closed because the
    // file is the same and not because nothing happened.
    EXPECT_EQ(exporter->exportCalls().size(), 2U);
    EXPECT_FALSE(sheetShown());
}

TEST_F(ExportBarViewTest, ACancelledSaveDialogStartsNothing)
{
    seedChangedSong();
    // An empty answer is what a cancelled save dialog gives.
    destinationChooser->answer.reset();
    QTest::mouseClick(control<QPushButton>("export.iphone"), Qt::LeftButton);
    settle();
    // The dialog was asked for once, so the missing export comes from the empty answer and not
    // from a button that did nothing.
    EXPECT_EQ(destinationChooser->requests.size(), 1U);
    EXPECT_FALSE(vm().exports().isExporting());
    EXPECT_TRUE(exporter->exportCalls().empty());
}

TEST_F(ExportBarViewTest, ARunningExportShowsItsProgressAndCancelsWithoutAnAlert)
{
    seedChangedSong();
    // Holds the export open; otherwise it could be finished by the time clickIPhone() returns from
    // settle().
    exporter->exportGate().hold();
    bar();
    EXPECT_FALSE(control("export.progress")->isVisible());
    clickIPhone(QStringLiteral("/tmp/t/Song.m4a"));
    ASSERT_TRUE(vm().exports().isExporting());
    EXPECT_TRUE(control("export.progress")->isVisible());
    EXPECT_EQ(control("export.progress")->accessibleName(), QStringLiteral("AAC wird erstellt und vollständig geprüft"));
    EXPECT_TRUE(control("export.cancel")->isVisible());
    EXPECT_FALSE(control("export.iphone")->isEnabled());
    EXPECT_FALSE(control("export.save")->isEnabled());
    // Only the export actions are locked while a file is written; the fades stay usable.
    EXPECT_TRUE(fades()->fadeIn()->isEnabled());

    QTest::mouseClick(control<QPushButton>("export.cancel"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(vm().exports().isExporting());
    EXPECT_FALSE(vm().alert());
    EXPECT_FALSE(control("export.progress")->isVisible());
    EXPECT_TRUE(control("export.iphone")->isEnabled());
}

TEST_F(ExportBarViewTest, TheFadesSetTheStandardLengthAndUndoKeepsTheStaleNote)
{
    seedChangedSong();
    ExportConfiguration restored = ExportConfiguration::standard();
    // Starts from a length set by hand. Switching off writes 0.0, and switching on again is
    // checked against FadeControls::standardFade, whatever the length was before.
    restored.fadeInDuration = 0.5;
    vm().setExportConfiguration(restored, QString(), false);
    QCheckBox* fadeIn = fades()->fadeIn();
    EXPECT_TRUE(fadeIn->isChecked());
    QTest::mouseClick(fadeIn, Qt::LeftButton);
    EXPECT_EQ(vm().project().exportConfiguration().fadeInDuration, 0.0);
    EXPECT_FALSE(fadeIn->isChecked());
    QTest::mouseClick(fadeIn, Qt::LeftButton);
    EXPECT_EQ(vm().project().exportConfiguration().fadeInDuration, FadeControls::standardFade);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Fade-in ändern"));

    clickIPhone(QStringLiteral("/tmp/t/Song.m4a"));
    closeSheet();
    QCheckBox* fadeOut = fades()->fadeOut();
    // The standard configuration has the fade-out on, so a single click switches it off.
    QTest::mouseClick(fadeOut, Qt::LeftButton);
    EXPECT_EQ(vm().project().exportConfiguration().fadeOutDuration, 0.0);
    EXPECT_EQ(undoStack.undoText(), QStringLiteral("Fade-out ändern"));
    EXPECT_FALSE(control("export.result")->isVisible());
    EXPECT_TRUE(control("export.stale")->isVisible());
    // Undo brings the exported settings back, but the note stays: it goes by the changes made
    // since the export, not by a comparison of values.
    undoStack.undo();
    EXPECT_TRUE(fadeOut->isChecked());
    EXPECT_TRUE(control("export.stale")->isVisible()) << "the project changed since the export";
    EXPECT_FALSE(control("export.readiness")->isVisible());
}

TEST_F(ExportBarViewTest, AFadeClickWhileTheProjectIsBusyShowsTheModelAgain)
{
    seedChangedSong();
    // A running import makes the project refuse edits.
    Access::setImporting(vm(), true);
    QCheckBox* fadeIn = fades()->fadeIn();
    ASSERT_TRUE(fadeIn->isChecked());
    QTest::mouseClick(fadeIn, Qt::LeftButton);
    EXPECT_EQ(vm().project().exportConfiguration().fadeInDuration, ExportConfiguration::standard().fadeInDuration);
    // A checkbox toggles itself on a click, so the view has to set it back from the view model
    // when the edit is refused. No undo step may remain either.
    EXPECT_TRUE(fadeIn->isChecked());
    EXPECT_EQ(undoStack.count(), 0);
}

TEST_F(ExportBarViewTest, WithoutADocumentOnlyTheReadinessNoteMayShow)
{
    // Both values are tried twice over, first through the constructor and then, reversed, through
    // setShowsIdleDetails() on the living bar.
    for (const bool idle : {true, false}) {
        SCOPED_TRACE(idle);
        m_bar.reset();
        bar(ExportBarLayout::adaptive, idle);
        EXPECT_FALSE(control("export.iphone")->isEnabled());
        EXPECT_FALSE(control("export.save")->isEnabled());
        EXPECT_EQ(control("export.readiness")->isVisible(), idle);
        EXPECT_FALSE(control("export.stale")->isVisible());
        // Without an export the card does not exist at all, rather than being hidden. It is looked
        // up directly because control() would report the null as a failure.
        EXPECT_EQ(bar().findChild<QWidget*>(QStringLiteral("export.result")), nullptr);
        bar().setShowsIdleDetails(!idle);
        EXPECT_EQ(control("export.readiness")->isVisible(), !idle);
    }
}

TEST_F(ExportBarViewTest, TheAdaptiveBarMovesTheActionsToASecondRowWhenNarrow)
{
    seedChangedSong();
    bar();
    // The return to 900 shows that the change works in both directions and that the actions come
    // back up to the first row.
    const struct {
        int width;
        bool oneRow;
    } rows[] = {{900, true}, {420, false}, {900, true}};
    for (const auto& row : rows) {
        bar().resize(row.width, 120);
        settle();
        QCoreApplication::processEvents();
        EXPECT_EQ(bar().showsOneRow(), row.oneRow) << row.width;
        const QRect fadeArea = fades()->geometry();
        const QWidget* actions = control("export.iphone")->parentWidget();
        // Both positions are mapped into the bar, since geometry() is relative to each widget's
        // own parent; from fadeArea only the width is used.
        const QPoint actionsTopLeft = actions->mapTo(&bar(), QPoint());
        const QPoint fadesTopLeft = fades()->mapTo(&bar(), QPoint());
        if (row.oneRow) {
            // At least 16 pixels between the right edge of the fades and the left edge of the
            // actions.
            EXPECT_GE(actionsTopLeft.x() - (fadesTopLeft.x() + fadeArea.width()), 16);
        } else {
            EXPECT_GT(actionsTopLeft.y(), fadesTopLeft.y());
            EXPECT_NEAR(actionsTopLeft.x() + actions->width(), bar().width(), 1) << "trailing edge";
        }
    }
    // The actions are moved between the rows, not built a second time for the narrow form.
    EXPECT_EQ(bar().findChildren<QPushButton*>(QStringLiteral("export.iphone")).size(), 1);
}

TEST_F(ExportBarViewTest, ScreenshotsOfBothLayouts)
{
    seedChangedSong();
    bar(ExportBarLayout::inspector);
    saveScreenshot(&bar(), QStringLiteral("export-bar-inspector-idle"));
    clickIPhone(QStringLiteral("/tmp/t/Klingelton mit einem sehr langen Namen.m4a"));
    closeSheet();
    bar().resize(300, bar().sizeHint().height());
    saveScreenshot(&bar(), QStringLiteral("export-bar-inspector-result"));
    // The layout is fixed when a bar is created, so the adaptive pictures need a new one. The last
    // export is kept by the view model and is there for the new bar without another run.
    m_bar.reset();
    bar(ExportBarLayout::adaptive);
    bar().resize(760, bar().sizeHint().height());
    settle();
    saveScreenshot(&bar(), QStringLiteral("export-bar-adaptive-result"));
    markChanged();
    // The gate stays closed to the end, so the last picture catches the narrow bar with its export
    // still running.
    exporter->exportGate().hold();
    clickIPhone(QStringLiteral("/tmp/t/Song.m4a"));
    bar().resize(520, 130);
    settle();
    QCoreApplication::processEvents();
    saveScreenshot(&bar(), QStringLiteral("export-bar-adaptive-narrow-exporting"));
}

} // namespace
} // namespace belvane::test
