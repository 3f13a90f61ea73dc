// The document header on the view model: title and subtitle for documents,
// recordings and analyses, the analysis controls, the back button's enabling,
// the duration and the texts screen readers get.
#include "BelvaneApp/panels/DocumentHeaderView.h"

#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/ElidingLabel.h"
#include "BelvaneApp/presentation/PercentProgressBar.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace belvane::test {
namespace {

// The accessors find the header's parts by type or object name, so the tests see what is in the
// widget tree and not the view's own members.
class DocumentHeaderViewTest : public WindowViewFixture {
protected:
    // Built on the first call, so each test decides what comes first: a project seeded before it
    // shows in the header's initial state, while changes made after it test that the header
    // follows the view model.
    DocumentHeaderView& header()
    {
        if (!m_header) {
            m_header = std::make_unique<DocumentHeaderView>(&vm());
            m_header->resize(1000, 64);
            // Children of a window that is not shown report isVisible() as false, so the
            // visibility checks need this.
            m_header->show();
        }
        return *m_header;
    }
    // The full text and not text(), which may be cut short with an ellipsis.
    QString title() { return header().findChild<ElidingLabel*>()->fullText(); }
    QString subtitle() { return DocumentHeaderView::subtitle(vm()); }
    // Returns the expected subtitle only if some label really holds it, otherwise an empty string.
    // A comparison with a literal thus checks two things at once: that subtitle() computes the
    // text and that the header shows it.
    QString shownSubtitle()
    {
        for (QLabel* label : header().findChildren<QLabel*>())
            if (label->text() == subtitle())
                return label->text();
        return {};
    }
    QPushButton* back() { return header().findChild<QPushButton*>(QStringLiteral("navigation.start")); }
    QToolButton* cancel() { return header().findChild<QToolButton*>(QStringLiteral("analysis.cancel")); }
    QToolButton* retry() { return header().findChild<QToolButton*>(QStringLiteral("analysis.retry")); }
    PercentProgressBar* progress() { return header().findChild<PercentProgressBar*>(); }
    DecorativeSymbol* stateIcon() { return header().findChild<DecorativeSymbol*>(); }

    // The header works on the view model from the base fixture, so it has to go while that still
    // exists.
    ~DocumentHeaderViewTest() override { m_header.reset(); }

private:
    std::unique_ptr<DocumentHeaderView> m_header;
};

TEST_F(DocumentHeaderViewTest, AnAnalysedDocumentShowsItsNameTheNoteAndItsDuration)
{
    // The odd length tells the two forms of the duration apart. The label gives whole seconds,
    // 01:15; the accessible name adds hundredths, where 0.456 s are 45.6 hundredths and are read
    // as 46.
    AudioDocument song = document(75.456);
    seedProject(song, 30.0);
    header();
    EXPECT_EQ(title(), QStringLiteral("song.mp3"));
    EXPECT_EQ(shownSubtitle(), QStringLiteral("Nicht-destruktive Bearbeitung · Original bleibt unverändert"));
    EXPECT_TRUE(back()->isEnabled());
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_FALSE(cancel()->isVisible());
    EXPECT_FALSE(retry()->isVisible());
    EXPECT_EQ(stateIcon()->symbol(), QStringLiteral("waveform"));
    EXPECT_EQ(stateIcon()->currentColour(), theme::accent(header().palette()));
    EXPECT_TRUE(hiddenFromAccessibility(stateIcon()));

    QLabel* duration = nullptr;
    // The duration is found by its text alone, so a wrong format shows up as a missing label in
    // the assertion below.
    for (QLabel* label : header().findChildren<QLabel*>())
        if (label->text() == QStringLiteral("01:15"))
            duration = label;
    ASSERT_NE(duration, nullptr);
    EXPECT_TRUE(duration->isVisible());
    EXPECT_EQ(accessibleText(duration, QAccessible::Name), QStringLiteral("Gesamtdauer 1 Minute, 15 Sekunden und 46 Hundertstel"));

    QWidget* badge = header().findChild<QWidget*>(QStringLiteral("privacy.local-only"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Audio, Bearbeitung und Export bleiben auf diesem Computer."));
    EXPECT_EQ(accessibleText(badge, QAccessible::Name), QStringLiteral("Nur auf diesem Computer"));
    EXPECT_EQ(back()->text(), QStringLiteral("Zum Start"));
    EXPECT_EQ(back()->toolTip(), QStringLiteral("Projekt schließen und eine neue Audioquelle wählen"));
    saveScreenshot(&header(), QStringLiteral("document-header-document"));
}

TEST_F(DocumentHeaderViewTest, WithoutADocumentItIsBelvaneAndReady)
{
    header();
    EXPECT_EQ(title(), QStringLiteral("Belvane"));
    EXPECT_EQ(shownSubtitle(), QStringLiteral("Bereit"));
    EXPECT_FALSE(back()->isEnabled());
    // Neither "Belvane" nor "Bereit" contains a colon, so a visible label with one could only be a
    // duration such as 00:00.
    for (QLabel* label : header().findChildren<QLabel*>())
        EXPECT_FALSE(label->isVisible() && label->text().contains(QLatin1Char(':'))) << "no duration without a document";
}

// The analysis: progress with its whole-percent value and a cancel, then a
// failure with the retry whose tooltip carries the message, then a cancel
// that leaves neither.
TEST_F(DocumentHeaderViewTest, TheAnalysisShowsProgressThenRetryAfterAFailure)
{
    startAnalysis();
    header();
    EXPECT_EQ(shownSubtitle(), QStringLiteral("Wellenform wird vorbereitet …"));
    EXPECT_TRUE(progress()->isVisible());
    EXPECT_TRUE(cancel()->isVisible());
    EXPECT_FALSE(retry()->isVisible());
    EXPECT_TRUE(back()->isEnabled()) << "an analysis does not hold the way back";
    EXPECT_EQ(accessibleText(progress(), QAccessible::Name), QStringLiteral("Wellenform wird analysiert"));
    // The percentage is cut, not rounded: 0.426 gives 42, and 0.999 gives 99, so 100 is kept for
    // the finished analysis. 0.29 is the trap: as a double, 0.29 * 100 is slightly below 29, and a
    // plain cut would give 28.
    for (const auto& [fraction, text] : {std::pair{0.426, "42 Prozent"}, std::pair{0.29, "29 Prozent"},
                                         std::pair{0.999, "99 Prozent"}, std::pair{1.0, "100 Prozent"}}) {
        reportAnalysisProgress(fraction);
        EXPECT_EQ(accessibleText(progress(), QAccessible::Value), QString::fromUtf8(text)) << fraction;
    }
    EXPECT_EQ(accessibleText(cancel(), QAccessible::Name), QStringLiteral("Analyse abbrechen"));
    EXPECT_EQ(cancel()->toolTip(), QStringLiteral("Wellenformanalyse abbrechen"));
    saveScreenshot(&header(), QStringLiteral("document-header-analysing"));

    // The message carries markup of its own. In the tooltip it has to arrive escaped, as
    // &lt;b&gt;, or the file's text would be taken for formatting.
    failAnalysis(QStringLiteral("Die Datei <b>x</b> ist beschädigt"));
    EXPECT_EQ(shownSubtitle(), QStringLiteral("Wellenform nicht verfügbar · Erneut versuchen"));
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_FALSE(cancel()->isVisible());
    ASSERT_TRUE(retry()->isVisible());
    EXPECT_EQ(retry()->toolTip(),
              QStringLiteral("<p>Analyse fehlgeschlagen: Die Datei &lt;b&gt;x&lt;/b&gt; ist beschädigt. Erneut versuchen</p>"));
    EXPECT_EQ(accessibleText(retry(), QAccessible::Name), QStringLiteral("Wellenform erneut analysieren"));

    QTest::mouseClick(retry(), Qt::LeftButton);
    // Read before settle(): the view model counts as analysing as soon as the click returns, while
    // the call to the analyzer is checked only after it.
    EXPECT_TRUE(vm().analysis().isAnalyzing());
    settle();
    // Two calls in all, the first analysis and the retry.
    EXPECT_EQ(analyzer->progressiveCalls().size(), 2U);
    EXPECT_TRUE(cancel()->isVisible());

    QTest::mouseClick(cancel(), Qt::LeftButton);
    EXPECT_FALSE(vm().analysis().isAnalyzing());
    EXPECT_FALSE(progress()->isVisible());
    EXPECT_FALSE(cancel()->isVisible());
    EXPECT_FALSE(retry()->isVisible()) << "a cancel is no failure";
    // After the cancel the subtitle falls back to the note of an ordinary document, with no trace
    // of the earlier failure.
    EXPECT_EQ(shownSubtitle(), QStringLiteral("Nicht-destruktive Bearbeitung · Original bleibt unverändert"));
}

// The tooltips stay rich so long text wraps; what a screen reader reads as
// the description is the text itself, never the markup around it.
TEST_F(DocumentHeaderViewTest, TheTitleAndTheRetryAreDescribedInPlainText)
{
    // Holds both an ampersand and angle brackets, the characters that differ between the plain
    // name and its rich-text form.
    const QString name = QStringLiteral("Rock & Roll <live>.mp3");
    seedProject(AudioDocument(QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/music/x.mp3")), name, 60.0, 44100.0, 2,
                              false, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)),
                30.0);
    vm().analysis().startAnalysis();
    settle();
    header();
    failAnalysis(QStringLiteral("Die Datei <b>x</b> & mehr ist beschädigt"));
    auto* titleLabel = header().findChild<ElidingLabel*>();
    struct Row { QWidget* widget; QString description; QString toolTip; };
    // Each row sets the plain description beside the escaped tooltip of the same widget. Qt's
    // accessibility falls back on the tooltip if a widget has no description, so without one of
    // its own a screen reader would be given the <p> and the &amp; as text.
    for (const Row& row : {Row{titleLabel, name, QStringLiteral("<p>Rock &amp; Roll &lt;live&gt;.mp3</p>")},
                           Row{retry(), QStringLiteral("Analyse fehlgeschlagen: Die Datei <b>x</b> & mehr ist beschädigt. Erneut versuchen"),
                               QStringLiteral("<p>Analyse fehlgeschlagen: Die Datei &lt;b&gt;x&lt;/b&gt; &amp; mehr ist beschädigt. "
                                              "Erneut versuchen</p>")}}) {
        SCOPED_TRACE(row.widget->objectName().toStdString());
        EXPECT_EQ(accessibleText(row.widget, QAccessible::Description), row.description);
        EXPECT_EQ(row.widget->toolTip(), row.toolTip);
    }
    EXPECT_EQ(accessibleText(titleLabel, QAccessible::Name), name);

    QTest::mouseClick(retry(), Qt::LeftButton);
    settle();
    // Because of the same fallback, an empty description here means that the tooltip has been
    // cleared too, not just the description.
    EXPECT_EQ(accessibleText(retry(), QAccessible::Description), QString()) << "no stale failure once it is retried";
}

TEST_F(DocumentHeaderViewTest, ASystemAudioRecordingShowsItsElapsedTimeInRed)
{
    header();
    const std::shared_ptr<FakeAudioCaptureSession> session = startRecording(AudioSource::systemAudio());
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    // 65.4 seconds become 01:05 in the subtitle, set against the limit of 15:00.
    ASSERT_TRUE(session->sendProgress(CaptureProgress(65.4, 0.2F, {})));
    settle();
    EXPECT_EQ(title(), QStringLiteral("Systemaudioaufnahme"));
    EXPECT_EQ(shownSubtitle(), QStringLiteral("Aufnahme · 01:05 / 15:00"));
    EXPECT_EQ(stateIcon()->symbol(), QStringLiteral("media-record"));
    EXPECT_EQ(stateIcon()->currentColour(), theme::recordRed());
    EXPECT_FALSE(back()->isEnabled());
    saveScreenshot(&header(), QStringLiteral("document-header-recording"));

    // Held before the stop is requested, so the session cannot finish and the state stays at
    // Stopping long enough to be looked at.
    session->stopGate().hold();
    run(vm().recording().stopRecording());
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Stopping>());
    // Stopping shows the same text as preparing a source, and the icon leaves the red record
    // symbol at once.
    EXPECT_EQ(shownSubtitle(), QStringLiteral("Quelle wird über das System vorbereitet …"));
    EXPECT_EQ(stateIcon()->symbol(), QStringLiteral("waveform"));
    EXPECT_FALSE(back()->isEnabled());
    // With the gate open the stop completes, and the finished recording becomes the document the
    // title is then taken from.
    session->stopGate().release();
    settle();
    ASSERT_TRUE(vm().project().document());
    EXPECT_EQ(title(), vm().project().document()->displayName());
    EXPECT_TRUE(back()->isEnabled());
}

// An input-device recording is named after the selected device, and after
// "Audioaufnahme" once that device has left the list.
TEST_F(DocumentHeaderViewTest, AnInputRecordingIsNamedAfterItsDeviceUntilTheDeviceIsLost)
{
    useDevices({microphoneDevice(), FakeAudioDeviceProvider::device(9, QStringLiteral("USB & <i>Line</i>"))});
    vm().devices().selectInputDevice(9);
    header();
    // Keeps the capture session from being made, so the recording stays in transition and the
    // title can be read while the device list changes.
    captureFactory->makeGate().hold();
    vm().requestInputDeviceRecording();
    settle();
    ASSERT_TRUE(vm().isRecordingInTransition());
    EXPECT_EQ(title(), QStringLiteral("USB & <i>Line</i>"));
    // The device name contains <i>; with the automatic text format a label could render it as
    // italics instead of showing it as it is.
    EXPECT_EQ(header().findChild<ElidingLabel*>()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shownSubtitle(), QStringLiteral("Quelle wird über das System vorbereitet …"));
    EXPECT_FALSE(back()->isEnabled());

    // The list becomes empty while the recording is still being prepared. The title follows the
    // list as it now stands, not the name the device had at the start.
    deviceProvider->publish({});
    settle();
    EXPECT_EQ(title(), QStringLiteral("Audioaufnahme"));
}

TEST_F(DocumentHeaderViewTest, TheWayBackIsClosedWhileAnExportOrAnImportRuns)
{
    seedProject(document(60.0), 30.0);
    header();
    // One state at a time: the first round has only the export running, the second only the
    // import, which is why just the import has to be cleared after the loop.
    for (const bool exporting : {true, false}) {
        Access::setExporting(vm(), exporting);
        Access::setImporting(vm(), !exporting);
        EXPECT_FALSE(back()->isEnabled()) << exporting;
    }
    Access::setImporting(vm(), false);
    EXPECT_TRUE(back()->isEnabled());
    // The project was seeded but not marked as changed, so no question comes between the click and
    // the closing.
    QTest::mouseClick(back(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(vm().project().document()) << "a clean project closes at once";
    EXPECT_EQ(title(), QStringLiteral("Belvane"));
}

TEST_F(DocumentHeaderViewTest, ALongNameIsElidedOnOneLineAndReadInFull)
{
    const QString name = QStringLiteral("Ein sehr langer Dateiname, der nie in die Kopfzeile passt, auch nicht auf großen Bildschirmen.mp3");
    seedProject(AudioDocument(QUuid::createUuid(), QUrl::fromLocalFile(QStringLiteral("/music/x.mp3")), name, 60.0, 44100.0, 2,
                              false, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)),
                30.0);
    header().resize(760, 64);
    // The label is shortened for the width it gets from the layout, so the resize has to be worked
    // off before its text is read.
    QCoreApplication::processEvents();
    auto* label = header().findChild<ElidingLabel*>();
    EXPECT_NE(label->text(), name);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(label->fullText(), name);
    EXPECT_EQ(accessibleText(label, QAccessible::Name), name);
    // The name has no character that needs escaping, so the tooltip is simply the name in a
    // paragraph.
    EXPECT_EQ(label->toolTip(), QStringLiteral("<p>") + name + QStringLiteral("</p>"));
    // Two pixels of slack for the frame of a single line; a second line would add a whole font
    // height.
    EXPECT_LE(label->height(), label->fontMetrics().height() + 2) << "one line";
    saveScreenshot(&header(), QStringLiteral("document-header-long-name"));
}

} // namespace
} // namespace belvane::test
