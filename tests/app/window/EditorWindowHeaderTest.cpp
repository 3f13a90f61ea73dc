// The document header on a shown window, round a recording over an open file
// and back: at each step the texts a user reads there name what is edited or
// recorded and what happens to it, never what came before. Screenshots of the
// header in each step land in the test home.
#include "BelvaneApp/presentation/DecorativeSymbol.h"
#include "BelvaneApp/presentation/ElidingLabel.h"
#include "BelvaneApp/panels/DocumentHeaderView.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace belvane::test {
namespace {

// What the header shows: its texts as drawn (empty when hidden), the state
// icon and whether the way back is open.
struct HeaderView {
    QString title;
    QString subtitle;
    QString duration;
    QString icon;
    bool backEnabled = false;

    bool operator==(const HeaderView&) const = default;
};

void PrintTo(const HeaderView& view, std::ostream* out)
{
    *out << '{' << view.title.toStdString() << " | " << view.subtitle.toStdString() << " | "
         << view.duration.toStdString() << " | " << view.icon.toStdString() << " | back "
         << (view.backEnabled ? "enabled" : "disabled") << '}';
}

class EditorWindowHeaderTest : public WindowViewFixture {
protected:
    EditorWindowHeaderTest()
    {
        vm().recording().setContentAuthorized(true);
        showActive(window.get(), EditorWindowView::defaultSize);
    }

    DocumentHeaderView* header() const { return window->findChild<DocumentHeaderView*>(); }

    // The header as a user sees it, after the window has followed the state.
    HeaderView shown(const QString& shot)
    {
        letLayoutsFollow();
        DocumentHeaderView* row = header();
        if (!row || !row->isVisible())
            return {};
        saveScreenshot(row, QStringLiteral("header-") + shot);
        HeaderView view;
        const auto* title = row->findChild<ElidingLabel*>();
        view.title = title->isVisible() ? title->text() : QString();
        QList<QLabel*> labels;
        for (QLabel* label : row->findChildren<QLabel*>())
            if (label != title && label->isVisible() && !label->text().isEmpty() && label->parentWidget() == row)
                labels << label;
        // Left to right: the subtitle under the title, the duration at the trailing end.
        std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
        if (!labels.isEmpty() && labels.front()->x() == title->x())
            view.subtitle = labels.takeFirst()->text();
        if (!labels.isEmpty() && labels.back()->x() > title->x())
            view.duration = labels.back()->text();
        view.icon = row->findChild<DecorativeSymbol*>()->symbol();
        view.backEnabled = row->findChild<QPushButton*>(QStringLiteral("navigation.start"))->isEnabled();
        return view;
    }

    // The other texts of the editor that belong to one document: the
    // selection's time fields and the playhead read-out.
    QStringList timeTexts() const
    {
        QStringList texts;
        for (const char* name : {"selection.start", "selection.end", "selection.duration"})
            texts << window->findChild<QLineEdit*>(QString::fromLatin1(name))->text();
        texts << window->findChild<QLabel*>(QStringLiteral("transport.playhead"))->text();
        return texts;
    }

    // Opens the file as the open panel hands it over, with the importer's
    // answer for it, and lets its analysis end.
    void open(const QString& path, double duration)
    {
        const QUrl url = QUrl::fromLocalFile(path);
        importer->inspectResults().push(FakeAudioImporter::documentFor(url, duration));
        vm().openFile(url);
        letLayoutsFollow();
        finishAnalysis(duration);
    }
    void finishAnalysis(double duration)
    {
        ASSERT_TRUE(vm().analysis().isAnalyzing());
        Updates::Continuation& stream = analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1);
        stream.yield(WaveformAnalysisUpdate(FakeWaveformAnalyzer::envelopeFor(duration, 64), 1.0, true,
                                            WaveformAnalysisUpdate::Source::analysis));
        stream.finish();
        letLayoutsFollow();
        ASSERT_FALSE(vm().analysis().isAnalyzing());
    }
    void returnToStart()
    {
        closeProjectDiscarding();
        ASSERT_TRUE(window->showsWelcome());
    }

    using Updates = FakeWaveformAnalyzer::Updates;
    std::unique_ptr<EditorWindowView> window = std::make_unique<EditorWindowView>(&vm());
};

const QString kEditing = QStringLiteral("Nicht-destruktive Bearbeitung · Original bleibt unverändert");
const QString kPreparing = QStringLiteral("Quelle wird über das System vorbereitet …");
const QString kAnalysing = QStringLiteral("Wellenform wird vorbereitet …");
const QString kWaveform = QStringLiteral("waveform");
const QString kRecording = QStringLiteral("media-record");

TEST_F(EditorWindowHeaderTest, ARecordingOverAnOpenFileAndASecondFileShowTheirOwnTexts)
{
    open(QStringLiteral("/music/noise3600.wav"), 3600.0);
    vm().preview().seek(12.0);
    EXPECT_EQ(timeTexts(), (QStringList{QStringLiteral("00:00.00"), QStringLiteral("00:30.00"), QStringLiteral("00:30.00"),
                                        QStringLiteral("00:12.00")}));
    EXPECT_EQ(shown(QStringLiteral("1-file")), (HeaderView{QStringLiteral("noise3600.wav"), kEditing, QStringLiteral("60:00"), kWaveform, true}));

    captureFactory->makeGate().hold();
    captureFactory->setConfigure([](FakeAudioCaptureSession& session) { session.stopGate().hold(); });
    vm().requestRecording(AudioSource::systemAudio());
    letLayoutsFollow();
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Preparing>()) << vm().recording().recordingState().caseName().toStdString();
    EXPECT_EQ(shown(QStringLiteral("2-preparing")), (HeaderView{QStringLiteral("noise3600.wav"), kPreparing, QStringLiteral("60:00"), kWaveform, false}));

    captureFactory->makeGate().release();
    letLayoutsFollow();
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>());
    ASSERT_TRUE(captureFactory->lastSession()->sendProgress(CaptureProgress(5.4, 0.3F, {})));
    EXPECT_EQ(shown(QStringLiteral("3-recording")),
              (HeaderView{QStringLiteral("noise3600.wav"), QStringLiteral("Aufnahme · 00:05 / 15:00"), QStringLiteral("60:00"), kRecording, false}));

    run(vm().recording().stopRecording());
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Stopping>());
    EXPECT_EQ(shown(QStringLiteral("4-stopping")), (HeaderView{QStringLiteral("noise3600.wav"), kPreparing, QStringLiteral("60:00"), kWaveform, false}));

    captureFactory->lastSession()->stopGate().release();
    letLayoutsFollow();
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Completed>());
    EXPECT_EQ(shown(QStringLiteral("5-adopted")), (HeaderView{QStringLiteral("Aufnahme"), kAnalysing, QStringLiteral("00:59"), kWaveform, true}));
    const QStringList fresh{QStringLiteral("00:00.00"), QStringLiteral("00:30.00"), QStringLiteral("00:30.00"), QStringLiteral("00:00.00")};
    EXPECT_EQ(timeTexts(), fresh) << "the recording starts on its own selection";
    finishAnalysis(59.0);
    EXPECT_EQ(shown(QStringLiteral("6-adopted-analysed")), (HeaderView{QStringLiteral("Aufnahme"), kEditing, QStringLiteral("00:59"), kWaveform, true}));
    vm().applySelection(TimeSelection(20.5, 45.5, 59.0), QStringLiteral("Auswahl"), false);
    vm().preview().seek(30.0);
    letLayoutsFollow();
    EXPECT_EQ(timeTexts(), (QStringList{QStringLiteral("00:20.50"), QStringLiteral("00:45.50"), QStringLiteral("00:25.00"),
                                        QStringLiteral("00:30.00")}));

    returnToStart();
    EXPECT_EQ(shown(QStringLiteral("7-welcome")), HeaderView{}) << "the welcome screen has no header";

    open(QStringLiteral("/music/second.mp3"), 45.0);
    EXPECT_EQ(shown(QStringLiteral("8-second-file")), (HeaderView{QStringLiteral("second.mp3"), kEditing, QStringLiteral("00:45"), kWaveform, true}));
    EXPECT_EQ(timeTexts(), fresh);
}

// Once the file is closed, a recording from the welcome screen is named after
// its source and shows no length; a cancel leads back to the welcome screen.
TEST_F(EditorWindowHeaderTest, ARecordingAfterTheFileWasClosedIsNamedAfterItsSource)
{
    open(QStringLiteral("/music/noise3600.wav"), 3600.0);
    returnToStart();
    useDevices({microphoneDevice()});
    vm().devices().selectInputDevice(microphoneDevice().id);

    struct Row {
        AudioSource source;
        QString title;
        QString shot;
    };
    for (const Row& row : {Row{AudioSource::systemAudio(), QStringLiteral("Systemaudioaufnahme"), QStringLiteral("system-audio")},
                           Row{AudioSource::inputDevice(microphoneDevice()), microphoneDevice().name, QStringLiteral("input-device")}}) {
        SCOPED_TRACE(row.title.toStdString());
        vm().requestRecording(row.source);
        letLayoutsFollow();
        ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>()) << vm().recording().recordingState().caseName().toStdString();
        ASSERT_TRUE(captureFactory->lastSession()->sendProgress(CaptureProgress(2.0, 0.3F, {})));
        EXPECT_EQ(shown(QStringLiteral("welcome-recording-") + row.shot),
                  (HeaderView{row.title, QStringLiteral("Aufnahme · 00:02 / 15:00"), QString(), kRecording, false}));
        run(vm().recording().cancelRecording());
        letLayoutsFollow();
        EXPECT_TRUE(window->showsWelcome());
        EXPECT_EQ(shown(QStringLiteral("welcome-cancelled-") + row.shot), HeaderView{});
    }
}

// A recording over a changed file asks first; once the file is discarded the
// header names the recording, not the file.
TEST_F(EditorWindowHeaderTest, DiscardingAChangedFileForARecordingLeavesNoTraceOfIt)
{
    open(QStringLiteral("/music/noise3600.wav"), 3600.0);
    vm().applySelection(TimeSelection(1200.5, 1230.5, 3600.0), QStringLiteral("Auswahl"), false);
    vm().requestRecording(AudioSource::systemAudio());
    letLayoutsFollow();
    ASSERT_TRUE(vm().showsPendingProjectDialog());
    vm().discardChangesForPendingAction();
    letLayoutsFollow();
    ASSERT_TRUE(vm().recording().recordingState().is<RecordingState::Recording>()) << vm().recording().recordingState().caseName().toStdString();
    EXPECT_EQ(shown(QStringLiteral("discarded-recording")),
              (HeaderView{QStringLiteral("Systemaudioaufnahme"), QStringLiteral("Aufnahme · 00:00 / 15:00"), QString(), kRecording, false}));
}

} // namespace
} // namespace belvane::test
