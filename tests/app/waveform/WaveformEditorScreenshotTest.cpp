// The editor panel on a real analysed file: three minutes of a tone, a bass
// beat and noise bursts with a quiet intro and a break, at the window's
// smallest and at a large size. Checks that the waveform covers the file and
// saves the pictures for a person to look at.
#include "BelvaneApp/waveform/WaveformEditorView.h"

#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "BelvaneApp/window/EditorWindowView.h"
#include "BelvaneAudio/waveform/WaveformAnalyzer.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"
#include "tests/support/AudioFixtures.h"

#include <QDir>
#include <QImage>
#include <QPropertyAnimation>
#include <QTemporaryDir>

#include <memory>

namespace belvane::test {
namespace {

// An FFmpeg source expression: the first factor fades in over 8 s and the second drops the tone to
// 15 % from 100 to 112 s. The beat and the noise restart every half second, the noise a quarter
// second later. The inner single quotes keep the commas from being read as separators between
// filters.
const QString kMix = QStringLiteral(
    "aevalsrc='min(1,t/8)*(1-0.85*between(t,100,112))*(0.28*sin(2*PI*220*t)*(0.6+0.4*sin(2*PI*0.2*t))"
    "+0.3*sin(2*PI*55*t)*exp(-7*mod(t,0.5))+0.18*(random(0)*2-1)*exp(-25*mod(t+0.25,0.5)))':s=44100:d=180");

class WaveformEditorScreenshotTest : public EditorViewModelFixture {
protected:
    // The mix as the real analyzer sees it.
    static WaveformEnvelope analysedMix()
    {
        // Without a fixture file the result is the empty envelope. The tests check the duration
        // before they build any view.
        const QString path = lavfiFixture(QStringLiteral("waveform-mix.wav"), kMix);
        if (path.isEmpty())
            return WaveformEnvelope::empty();
        // A fresh directory for each call, removed on return, so the analysis is really run and
        // not read from an earlier cache.
        QTemporaryDir cache;
        WaveformAnalyzer analyzer(65536, cache.path());
        return analyzer.runAnalysis(path, 24000);
    }
    // Jumps each animation below `root` to its end instead of waiting for it. Handling events can
    // start another animation, hence the repeated turns.
    static void settleScrolling(QWidget* root)
    {
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
            for (auto* animation : root->findChildren<QPropertyAnimation*>())
                animation->setCurrentTime(animation->duration());
        }
    }
};

TEST_F(WaveformEditorScreenshotTest, showsARealAnalysedFileAtBothWindowSizes)
{
    useFixedViewLook();
    const WaveformEnvelope envelope = analysedMix();
    ASSERT_NEAR(envelope.duration(), 180, 0.1);

    WaveformEditorView view(&vm());
    struct Size { const char* name; int width; int minimum; int ideal; };
    // The name is also the file name of the picture. The same view serves both sizes, and the
    // envelope is analysed only once because that is the slow part.
    for (const Size size : {Size{"waveform-editor-minimum", 732, 118, 145}, Size{"waveform-editor-large", 1546, 180, 290}}) {
        view.setDetailHeights(size.minimum, size.ideal);
        view.resize(size.width, size.ideal);
        view.show();
        vm().project().setDocument(document(envelope.duration()));
        vm().project().setSelection(TimeSelection(42.5, 64, envelope.duration()));
        vm().analysis().setEnvelope(envelope);
        vm().preview().setPlayhead(50);
        // A picture taken during the scroll animation would show a position that depends on
        // timing.
        settleScrolling(&view);
        view.detailArea()->setFocus();
        QCoreApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(&view, QString::fromUtf8(size.name)).isEmpty());
        view.showEntireFile();
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        const QImage whole = view.detailArea()->grab().toImage();
        EXPECT_FALSE(saveScreenshot(&view, QString::fromUtf8(size.name) + QStringLiteral("-whole")).isEmpty());
        // The loud part near the end is drawn, far from the grid lines' labels.
        const int middle = view.detailArea()->viewport()->height() / 2;
        // With the whole file in view, 170 of 180 s lies at 170 / 180 of the width, well after the
        // break. At middle height even a low peak leaves a mark, so white there means that the
        // drawing stopped early.
        EXPECT_NE(whole.pixelColor(whole.width() * 170 / 180 + 3, middle), QColor(Qt::white)) << size.name;
        // Closes the document, so that the next size opens it anew and does not inherit the zoom
        // and scroll position of this one.
        vm().project().setDocument(std::nullopt);
    }
}

TEST_F(WaveformEditorScreenshotTest, theEditorWindowShowsTheWaveformAtItsSmallestAndALargeSize)
{
    useFixedViewLook();
    const WaveformEnvelope envelope = analysedMix();
    ASSERT_NEAR(envelope.duration(), 180, 0.1);
    EditorWindowView window(&vm());
    vm().project().setDocument(document(envelope.duration()));
    vm().project().setSelection(TimeSelection(42.5, 64, envelope.duration()));
    vm().analysis().setEnvelope(envelope);
    struct Size { const char* name; int width; int height; };
    for (const Size size : {Size{"editor-window-minimum", 760, 540}, Size{"editor-window-large", 1600, 1000}}) {
        window.resize(size.width, size.height);
        window.show();
        settleScrolling(&window);
        auto* editor = window.findChild<WaveformEditorView*>();
        // Stops before the view is used if the window has not created it.
        ASSERT_TRUE(editor);
        // Even the smallest window has to leave the waveform a usable height beside the other
        // parts of the window.
        EXPECT_GT(editor->detailArea()->viewport()->height(), 80) << size.name;
        EXPECT_FALSE(saveScreenshot(&window, QString::fromUtf8(size.name)).isEmpty());
    }
}

} // namespace
} // namespace belvane::test
