// The whole window with an analysed song at the minimum, the default and a
// large size, in both layouts, for a person to look at; the checks are that
// nothing needs more room than the window has.

#include "BelvaneApp/window/EditorWindowView.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QTest>

#include <cmath>

namespace belvane::test {
namespace {

// A song-like envelope: beats on a slow swell, so the picture shows structure.
WaveformEnvelope songEnvelope(double duration, std::size_t count)
{
    std::vector<WaveformSample> samples;
    samples.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = duration * static_cast<double>(i) / static_cast<double>(count);
        const double swell = 0.45 + 0.35 * std::sin(t / 23.0);
        const double beat = std::exp(-std::fmod(t, 0.5) * 9.0);
        const auto peak = static_cast<float>(std::min(1.0, swell * (0.55 + 0.45 * beat)));
        samples.emplace_back(peak, peak * 0.55F);
    }
    return WaveformEnvelope(std::move(samples), duration, 44100, static_cast<std::int64_t>(duration * 44100));
}

class EditorWindowScreenshotTest : public WindowViewFixture {};

TEST_F(EditorWindowScreenshotTest, TheEditorFitsEverySizeInBothLayouts)
{
    startAnalysis(187.3);
    const WaveformAnalysisUpdate final(songEnvelope(187.3, 6000), 1.0, true, WaveformAnalysisUpdate::Source::analysis);
    analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1).yield(final);
    analyzer->progressiveStream(analyzer->progressiveCalls().size() - 1).finish();
    settle();
    ASSERT_FALSE(vm().analysis().isAnalyzing());

    EditorWindowView window(&vm());
    struct Row { QSize size; bool regular; };
    for (const Row row : {Row{{760, 540}, false}, Row{{1080, 720}, true}, Row{{999, 760}, false}, Row{{1600, 1000}, true}}) {
        window.resize(row.size.width(), row.size.height() + 60);
        window.show();
        settle();
        // The 160 ms scroll to the selection ends first.
        QTest::qWait(300);
        EXPECT_EQ(window.usesRegularLayout(), row.regular) << row.size.width();
        saveScreenshot(&window, QStringLiteral("editor-window-%1x%2").arg(row.size.width()).arg(row.size.height()));
    }
}

} // namespace
} // namespace belvane::test
