// The welcome screen on the view model: the cards' enabling and texts for the
// device list's states, the device menu, the consent line, the status rows
// and the arrangement of the cards.
#include "BelvaneApp/panels/SourceWelcomeView.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/controls/SourceCardButton.h"
#include "BelvaneApp/controls/SourceCardsArea.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

namespace belvane::test {
namespace {

// The error that the fake device provider is given to report. Its text has to arrive word for word
// in the error row.
struct ServerGone : std::runtime_error {
    ServerGone()
        : std::runtime_error("Der Soundserver antwortet nicht.")
    {
    }
};

// The view is built on first use and not in the constructor, so a test can first bring the view
// model into the state that the screen should open with. The helpers below all go through
// welcome() and therefore build the view too.
class SourceWelcomeViewTest : public WindowViewFixture {
protected:
    // The accessibility settings count only in the call that builds the view; later calls return
    // the existing one and ignore the argument. A test that needs other settings must pass them
    // before it uses card(), row() or menuButton().
    SourceWelcomeView& welcome(AccessibilitySettings accessibility = {})
    {
        if (!m_view) {
            // The callbacks only count, so no consent dialog or recording follows a click in these
            // tests.
            m_view = std::make_unique<SourceWelcomeView>(
                &vm(), [this] { ++systemAudioRequests; }, [this] { ++inputRequests; }, accessibility);
            m_view->resize(1080, 720);
            m_view->show();
            settle();
        }
        return *m_view;
    }
    // Gives null when no card has the name, so the first test asserts on each card before using
    // it.
    SourceCardButton* card(const char* name) { return welcome().findChild<SourceCardButton*>(QString::fromLatin1(name)); }
    QToolButton* menuButton() { return welcome().findChild<QToolButton*>(QStringLiteral("source.input-device-menu")); }
    QWidget* row(const char* name) { return welcome().findChild<QWidget*>(QString::fromLatin1(name)); }
    // Returns the raw action texts, in which an ampersand meant to be seen is doubled.
    QStringList menuTexts()
    {
        QStringList texts;
        for (QAction* action : menuButton()->menu()->actions())
            texts.append(action->text());
        return texts;
    }
    // The placeholder has no object name here and is recognised by its symbol, so a change of that
    // symbol has to be made here as well. Null means that no such symbol exists, while a hidden
    // placeholder is still found.
    DecorativeSymbol* menuPlaceholder()
    {
        for (DecorativeSymbol* symbol : welcome().findChildren<DecorativeSymbol*>())
            if (symbol->symbol() == QStringLiteral("chevron.down.circle.fill"))
                return symbol;
        return nullptr;
    }

    // The view goes first, while the counters its callbacks write to and the view model of the
    // base class still exist.
    ~SourceWelcomeViewTest() override { m_view.reset(); }

    int systemAudioRequests = 0;
    int inputRequests = 0;

private:
    std::unique_ptr<SourceWelcomeView> m_view;
};

TEST_F(SourceWelcomeViewTest, TheCardsNameTheirSourcesForScreenReaders)
{
    welcome();
    struct Expected {
        const char* name;
        const char* accessibleName;
        const char* description;
    };
    // The accessible name joins the card's title and its detail with a comma. No device is set up
    // in this test, so the microphone card reads "Mikrofon, Kein Audioeingang gefunden" and is
    // enabled all the same.
    for (const Expected& row : {Expected{"source.file", "Datei, MP3, M4A, WAV, AIFF oder CAF", "Aktiviert die Audioquelle Datei"},
                                Expected{"source.system-audio", "Systemaudio, Über die Auswahl der Audioausgabe aufnehmen",
                                         "Aktiviert die Audioquelle Systemaudio"},
                                Expected{"source.input-device", "Mikrofon, Kein Audioeingang gefunden",
                                         "Aktiviert die Audioquelle Mikrofon"}}) {
        ASSERT_NE(card(row.name), nullptr) << row.name;
        EXPECT_EQ(accessibleText(card(row.name), QAccessible::Name), QString::fromUtf8(row.accessibleName));
        EXPECT_EQ(accessibleText(card(row.name), QAccessible::Description), QString::fromUtf8(row.description));
        EXPECT_TRUE(card(row.name)->isEnabled()) << row.name;
    }
    QWidget* hero = row("welcome.hero");
    ASSERT_NE(hero, nullptr);
    QStringList heroTexts;
    for (QLabel* label : hero->findChildren<QLabel*>())
        heroTexts.append(label->text());
    // The whole list is compared, so an extra label in the hero or another order of the two fails
    // as well.
    EXPECT_EQ(heroTexts, (QStringList{QStringLiteral("Dein Ton. Genau der richtige Moment."),
                                      QStringLiteral("Wähle eine lokale Quelle. Belvane führt dich danach in drei klaren Schritten zum Export.")}));
    for (DecorativeSymbol* symbol : welcome().findChildren<DecorativeSymbol*>())
        EXPECT_TRUE(hiddenFromAccessibility(symbol)) << symbol->symbol().toStdString();

    // The steps are found by the start of their accessible name, since the full text is what the
    // check below is about.
    QWidget* steps = nullptr;
    for (QWidget* widget : welcome().findChildren<QWidget*>())
        if (widget->accessibleName().startsWith(QStringLiteral("Drei Schritte")))
            steps = widget;
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(accessibleText(steps, QAccessible::Name), QStringLiteral("Drei Schritte: Quelle wählen, Moment auswählen, Vorschau und Export"));
    // Without children a screen reader meets the sentence once and does not go through the steps
    // again one by one.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(steps)->childCount(), 0) << "one element, not three chips";
}

TEST_F(SourceWelcomeViewTest, TheCardsActThroughTheViewModelAndTheWindowsRequests)
{
    // The file card reports through a signal of the view, while the two recording cards call the
    // callbacks passed to its constructor.
    SignalCount fileRequests(&welcome(), &SourceWelcomeView::fileRequested);
    QTest::mouseClick(card("source.file"), Qt::LeftButton);
    EXPECT_EQ(fileRequests.value(), 1);
    QTest::mouseClick(card("source.system-audio"), Qt::LeftButton);
    QTest::mouseClick(card("source.input-device"), Qt::LeftButton);
    EXPECT_EQ(systemAudioRequests, 1);
    EXPECT_EQ(inputRequests, 1);
    // Clicking a recording card may only pass the request on. A capture made here would mean that
    // recording had started without the window's consent flow.
    EXPECT_TRUE(captureFactory->makeCalls().empty()) << "the screen never records by itself";

    card("source.system-audio")->setFocus();
    QTest::keyClick(card("source.system-audio"), Qt::Key_Space);
    EXPECT_EQ(systemAudioRequests, 2) << "a card works from the keyboard";
}

// The device list's states, in the order the detail line decides them.
TEST_F(SourceWelcomeViewTest, TheMicrophoneCardAndTheStatusRowsFollowTheDeviceList)
{
    // The gate is held before the refresh, so the request stays open and the loading state can be
    // looked at. The view is first built after that and has to show the loading state from the
    // start.
    deviceProvider->currentGate().hold();
    vm().devices().refreshInputDevices();
    settle();
    welcome();
    EXPECT_EQ(card("source.input-device")->detail(), QStringLiteral("Audioeingänge werden geladen …"));
    EXPECT_TRUE(row("source.input-loading")->isVisible());
    EXPECT_FALSE(row("source.input-error")->isVisible());
    EXPECT_FALSE(menuButton()->isVisible());
    saveScreenshot(&welcome(), QStringLiteral("welcome-loading"));

    // The error is queued while the request still waits at the gate, so releasing the gate
    // delivers it to that request.
    deviceProvider->currentResults().pushError(ServerGone());
    deviceProvider->currentGate().release();
    settle();
    EXPECT_EQ(card("source.input-device")->detail(), QStringLiteral("Audioeingänge nicht verfügbar"));
    EXPECT_FALSE(row("source.input-loading")->isVisible());
    ASSERT_TRUE(row("source.input-error")->isVisible());
    QStringList errorTexts;
    for (QLabel* label : row("source.input-error")->findChildren<QLabel*>())
        errorTexts.append(label->text());
    EXPECT_TRUE(errorTexts.contains(QStringLiteral("Der Soundserver antwortet nicht."))) << errorTexts.join(u'|').toStdString();
    saveScreenshot(&welcome(), QStringLiteral("welcome-device-error"));

    // The next result is prepared and the gate held again before the click, otherwise the retry
    // could finish before its loading row is checked. The second name contains an ampersand and a
    // tag to show that neither is interpreted.
    deviceProvider->setDevices({microphoneDevice(), FakeAudioDeviceProvider::device(9, QStringLiteral("USB & <b>Line</b>"))});
    deviceProvider->currentGate().hold();
    QTest::mouseClick(row("source.input-error")->findChild<QPushButton*>(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(row("source.input-loading")->isVisible()) << "the retry loads again";
    EXPECT_FALSE(row("source.input-error")->isVisible());
    deviceProvider->currentGate().release();
    settle();
    EXPECT_FALSE(row("source.input-loading")->isVisible());
    EXPECT_FALSE(row("source.input-error")->isVisible());
    EXPECT_EQ(card("source.input-device")->detail(), QStringLiteral("Mikrofon")) << "the preferred device";
    ASSERT_TRUE(menuButton()->isVisible());
    EXPECT_FALSE(menuPlaceholder()->isVisible());
    // Qt takes a single ampersand in an action's text as the mark of a shortcut key. "USB &
    // <b>Line</b>" therefore becomes "USB && <b>Line</b>" in the menu, while the card's detail
    // below keeps the single one.
    EXPECT_EQ(menuTexts(), (QStringList{QStringLiteral("Mikrofon"), QStringLiteral("USB && <b>Line</b>")}));
    EXPECT_EQ(menuButton()->toolTip(), QStringLiteral("Audioeingang auswählen"));
    EXPECT_EQ(accessibleText(menuButton(), QAccessible::Name), QStringLiteral("Audioeingang auswählen"));

    // Index 1 is the second device, the one with ID 9. The choice has to reach the view model and
    // come back as the card's detail.
    menuButton()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(vm().devices().selectedInputDeviceID(), 9U);
    EXPECT_EQ(card("source.input-device")->detail(), QStringLiteral("USB & <b>Line</b>"));
    EXPECT_EQ(accessibleText(card("source.input-device"), QAccessible::Name), QStringLiteral("Mikrofon, USB & <b>Line</b>"));
    EXPECT_TRUE(captureFactory->makeCalls().empty()) << "choosing a device records nothing";

    // The selected device goes: the view model chooses the preferred one.
    deviceProvider->publish({FakeAudioDeviceProvider::device(3, QStringLiteral("Headset"))});
    settle();
    // Device 9 is missing from the published list, so the selection moves to the only device left
    // and the menu is filled anew.
    EXPECT_EQ(card("source.input-device")->detail(), QStringLiteral("Headset"));
    EXPECT_EQ(menuTexts(), QStringList{QStringLiteral("Headset")});

    deviceProvider->publish({});
    settle();
    EXPECT_EQ(card("source.input-device")->detail(), QStringLiteral("Kein Audioeingang gefunden"));
    // With an empty list there is nothing to choose, so the menu button gives way to the
    // placeholder. The two are never expected to be visible together.
    EXPECT_FALSE(menuButton()->isVisible());
    ASSERT_TRUE(menuPlaceholder()->isVisible()) << "a plain chevron instead";
    EXPECT_TRUE(hiddenFromAccessibility(menuPlaceholder()));
    EXPECT_TRUE(card("source.input-device")->isEnabled()) << "the view model answers a click with its alert";
    saveScreenshot(&welcome(), QStringLiteral("welcome-no-devices"));
}

TEST_F(SourceWelcomeViewTest, DevicesWithoutASelectionStillOfferTheMenu)
{
    // A device that is not alive is listed but never chosen.
    AudioInputDevice asleep = FakeAudioDeviceProvider::device(3, QStringLiteral("Headset"));
    // The flag is cleared before the list is handed over, so the device is already not alive when
    // the view model looks for a selection.
    asleep.isAlive = false;
    useDevices({asleep});
    ASSERT_FALSE(vm().devices().selectedInputDeviceID());
    welcome();
    // The detail follows the selection and the menu follows the list. That is why the card reads
    // the same as with no devices at all while the menu still offers the headset.
    EXPECT_EQ(card("source.input-device")->detail(), QStringLiteral("Kein Audioeingang gefunden"));
    EXPECT_TRUE(menuButton()->isVisible());
    EXPECT_EQ(menuTexts(), QStringList{QStringLiteral("Headset")});
}

// Busy states: the cards follow the availability, the menu stays usable.
TEST_F(SourceWelcomeViewTest, WhileBusyTheCardsAreDisabledButTheMenuWorks)
{
    useDevices({microphoneDevice(), FakeAudioDeviceProvider::device(9, QStringLiteral("Headset"))});
    welcome();
    // Each row switches one state on and off through set and tells which cards stay enabled
    // meanwhile. The two recording cards share one expectation.
    struct Busy {
        const char* name;
        std::function<void(bool)> set;
        bool fileEnabled;
        bool recordingEnabled;
    };
    // Analysis blocks recording but not the choice of a file, and unexported changes block
    // neither. The other three states disable all the cards.
    const Busy states[] = {
        {"import", [this](bool on) { Access::setImporting(vm(), on); }, false, false},
        {"export", [this](bool on) { Access::setExporting(vm(), on); }, false, false},
        {"analysis", [this](bool on) { Access::setAnalyzing(vm(), on); }, true, false},
        {"recording", [this](bool on) { Access::setRecordingState(vm(), on ? recordingState() : RecordingState::Idle{}); }, false, false},
        {"unexported changes",
         [this](bool on) {
             // This state has no plain switch: it is entered by marking a change and left by
             // marking the project as persisted.
             if (on)
                 markChanged();
             else
                 vm().project().mutateDirty([](DirtyState& state) { state.markPersisted(); });
         },
         true, true},
    };
    // Every state is switched off before the next is set, so each expectation belongs to one state
    // alone.
    for (const Busy& busy : states) {
        busy.set(true);
        EXPECT_EQ(card("source.file")->isEnabled(), busy.fileEnabled) << busy.name;
        EXPECT_EQ(card("source.system-audio")->isEnabled(), busy.recordingEnabled) << busy.name;
        EXPECT_EQ(card("source.input-device")->isEnabled(), busy.recordingEnabled) << busy.name;
        EXPECT_TRUE(menuButton()->isEnabled()) << busy.name;
        // The clicks are tried in one state only. A click on a disabled card must leave the
        // counter at 0, while the menu still changes the selected device.
        if (QString::fromLatin1(busy.name) == QStringLiteral("import")) {
            menuButton()->menu()->actions().at(1)->trigger();
            EXPECT_EQ(vm().devices().selectedInputDeviceID(), 9U);
            QTest::mouseClick(card("source.system-audio"), Qt::LeftButton);
            EXPECT_EQ(systemAudioRequests, 0) << "a disabled card does nothing";
            saveScreenshot(&welcome(), QStringLiteral("welcome-importing"));
        }
        busy.set(false);
    }
    // After the last state the cards must be usable again, so no busy state has left them
    // disabled.
    EXPECT_TRUE(card("source.file")->isEnabled());
    EXPECT_TRUE(card("source.system-audio")->isEnabled());
}

TEST_F(SourceWelcomeViewTest, TheConsentLineTellsWhetherThisRunHasTheConsent)
{
    QWidget* line = row("content-authorization-status");
    ASSERT_NE(line, nullptr);
    auto* symbol = line->findChild<DecorativeSymbol*>();
    EXPECT_EQ(accessibleText(line, QAccessible::Name),
              QStringLiteral("Vor der ersten Aufnahme bestätigst du einmal, dass du den Inhalt verwenden darfst."));
    // The visible text and the accessible name have to agree. Both are checked again after the
    // consent, since one could be updated without the other.
    EXPECT_EQ(line->findChild<QLabel*>()->text(), accessibleText(line, QAccessible::Name));
    EXPECT_EQ(symbol->symbol(), QStringLiteral("checkmark.shield"));
    // The colour is kept for comparison, as the symbol has to change its colour as well as its
    // shape.
    const QColor before = symbol->currentColour();

    // The consent is set on the view model and read back without settle(), so the line has to
    // follow at once and not on a later event.
    vm().recording().setContentAuthorized(true);
    EXPECT_EQ(accessibleText(line, QAccessible::Name), QStringLiteral("Aufnahmehinweis für diese App-Sitzung bestätigt"));
    EXPECT_EQ(line->findChild<QLabel*>()->text(), QStringLiteral("Aufnahmehinweis für diese App-Sitzung bestätigt"));
    EXPECT_EQ(symbol->symbol(), QStringLiteral("checkmark.shield.fill"));
    EXPECT_NE(symbol->currentColour(), before);
    // Only the balance of green over red is checked, so the exact shade may change.
    EXPECT_GT(symbol->currentColour().green(), symbol->currentColour().red()) << "green";
    saveScreenshot(&welcome(), QStringLiteral("welcome-consent-given"));
}

// A wide window lays the cards out in one row no wider than 840; a narrow one
// stacks them. Increased contrast draws the outlines twice as wide.
TEST_F(SourceWelcomeViewTest, TheCardsShareARowWhenItFitsAndStackOtherwise)
{
    welcome();
    SourceCardsArea* area = welcome().cardsArea();
    // The window is 1080 wide here, more than the cards may use, so the row is limited to 840.
    // Equal y and rising x confirm the row by position and not just by what showsRow() reports.
    EXPECT_TRUE(area->showsRow());
    EXPECT_LE(area->width(), 840);
    EXPECT_EQ(card("source.file")->y(), card("source.system-audio")->y());
    EXPECT_LT(card("source.file")->x(), card("source.system-audio")->x());
    EXPECT_GE(card("source.file")->height(), 162);

    // 600 is too narrow for the row. The positions now swap roles: equal x and rising y.
    welcome().resize(600, 720);
    settle();
    EXPECT_FALSE(area->showsRow());
    EXPECT_LT(card("source.file")->y(), card("source.system-audio")->y());
    EXPECT_EQ(card("source.file")->x(), card("source.system-audio")->x());
    saveScreenshot(&welcome(), QStringLiteral("welcome-narrow"));

    // Going wide again shows that the change works in both directions and that the limit still
    // holds at 1600.
    welcome().resize(1600, 900);
    settle();
    EXPECT_TRUE(area->showsRow());
    EXPECT_LE(area->width(), 840);
}

TEST_F(SourceWelcomeViewTest, IncreasedContrastWidensTheOutlines)
{
    // This has to be the first use of the view, because the settings are taken only when it is
    // built.
    welcome({.reduceTransparency = false, .increasedContrast = true});
    for (const char* name : {"source.file", "source.system-audio", "source.input-device"})
        EXPECT_TRUE(card(name)->increasedContrast()) << name;
    SourceCardButton* unfocused = card("source.system-audio");
    // The keyboard focus could change how the outline is drawn, so the pixels are taken from a
    // card without it.
    ASSERT_FALSE(unfocused->hasFocus());
    const QColor outline = welcome().palette().color(QPalette::Mid);
    // Half the height is well away from the corners, so the samples meet the straight left edge.
    const int middle = unfocused->height() / 2;
    const QImage wide = unfocused->grab().toImage();
    // Columns 0 and 1 both have the outline's colour when it is two pixels wide; with one pixel
    // only column 0 has it. The columns are counted in image pixels, so this holds at a scale
    // factor of 1.
    EXPECT_EQ(wide.pixelColor(0, middle).rgb(), outline.rgb());
    EXPECT_EQ(wide.pixelColor(1, middle).rgb(), outline.rgb());
    // Switching the same card back shows that the width follows the setting at run time and is not
    // fixed when the card is built.
    unfocused->setIncreasedContrast(false);
    const QImage thin = unfocused->grab().toImage();
    EXPECT_EQ(thin.pixelColor(0, middle).rgb(), outline.rgb());
    EXPECT_NE(thin.pixelColor(1, middle).rgb(), outline.rgb());
}

} // namespace
} // namespace belvane::test
