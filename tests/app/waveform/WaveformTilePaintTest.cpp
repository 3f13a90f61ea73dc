// What the detail waveform's tiles put on screen: silence as a flat line, a
// full-scale tone over most of the height, nothing after the analysed part,
// a fresh drawing after a resize, and tiles drawn once while nothing changes.
#include "BelvaneApp/waveform/WaveformEditorView.h"

#include "BelvaneApp/waveform/WaveformContentView.h"
#include "BelvaneApp/waveform/WaveformDetailArea.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <memory>

namespace belvane::test {
namespace {

// The document's length and the scale of quietColumn() both come from this value and must agree.
constexpr double kDuration = 60;

class WaveformTilePaintTest : public EditorViewModelFixture {
protected:
    // The look is set before the view is built, and the document arrives only once the view is
    // shown, as it would in use.
    WaveformTilePaintTest()
    {
        useFixedViewLook();
        view = std::make_unique<WaveformEditorView>(&vm());
        view->resize(800, 280);
        view->show();
        vm().project().setDocument(document(kDuration));
        vm().preview().setPlayhead(0);
    }
    // The view holds a pointer to the base fixture's view model, so it goes first.
    ~WaveformTilePaintTest() override { view.reset(); }

    // All samples are equal, so each drawn column has the same height wherever a test reads it.
    // coveredDuration tells how much of the document the 600 samples stand for; below kDuration
    // the rest counts as not analysed. Pending events run before the caller takes a picture.
    void setLevels(float peak, float rms, double coveredDuration)
    {
        const std::vector<WaveformSample> samples(600, WaveformSample(peak, rms));
        vm().analysis().setEnvelope(WaveformEnvelope(samples, coveredDuration, 44100, 0));
        QCoreApplication::processEvents();
    }
    // grab() renders the widget at once, so no test has to wait for a paint on screen.
    QImage image() const { return view->detailArea()->grab().toImage(); }
    // A column of the content between grid lines, as viewport x.
    int quietColumn(double time) const
    {
        // With content 768 pixels wide, the lines of a 60 s document are 10 s or 128 pixels apart:
        // 20 s lies at 256 and the column read is 296, well clear of the next line at 384.
        return static_cast<int>(view->detailArea()->contentWidth() * time / kDuration) + 40;
    }
    // Four steps of leeway in each channel absorb the rounding of blended colours.
    static bool near(QColor actual, QColor expected)
    {
        return std::abs(actual.red() - expected.red()) <= 4 && std::abs(actual.green() - expected.green()) <= 4
               && std::abs(actual.blue() - expected.blue()) <= 4;
    }
    static QColor white() { return QColor(255, 255, 255); }

    std::unique_ptr<WaveformEditorView> view;
};

// The tone of the peak band alone on white, and below it the tone where the band of the mean level
// lies over the peak band.
const QColor kPeakOnly(128, 141, 244);
const QColor kBothBands(112, 137, 243);

TEST_F(WaveformTilePaintTest, silenceDrawsAFlatLineThroughTheMiddle)
{
    setLevels(0, 0, kDuration);
    const QImage shot = image();
    const int x = quietColumn(20);
    const int middle = view->detailArea()->viewport()->height() / 2;
    EXPECT_NE(shot.pixelColor(x, middle), white());
    // Three pixels above and below must be white, so the line stays thin and no band is drawn.
    EXPECT_EQ(shot.pixelColor(x, middle - 3), white());
    EXPECT_EQ(shot.pixelColor(x, middle + 3), white());
}

TEST_F(WaveformTilePaintTest, aFullScaleToneFillsMostOfTheHeight)
{
    setLevels(1, 0.5F, kDuration);
    const QImage shot = image();
    const int x = quietColumn(20);
    const int h = view->detailArea()->viewport()->height();
    // For a height of 200, the peak reaches 86 pixels from the middle and the mean level 34. The
    // points read are then 100 for both bands, 62 and 183 for the peak alone, and 189 and 196 for
    // the empty margin. One peak point lies above the middle and one below, so a drawing with only
    // one half fails.
    const double peakReach = 0.43 * h;
    const double rmsReach = 0.5 * 0.34 * h;
    EXPECT_TRUE(near(shot.pixelColor(x, h / 2), kBothBands)) << shot.pixelColor(x, h / 2).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(x, static_cast<int>(h / 2 - rmsReach - 4)), kPeakOnly));
    EXPECT_TRUE(near(shot.pixelColor(x, static_cast<int>(h / 2 + peakReach - 3)), kPeakOnly));
    EXPECT_EQ(shot.pixelColor(x, static_cast<int>(h / 2 + peakReach + 3)), white());
    EXPECT_EQ(shot.pixelColor(x, h - 4), white());
}

TEST_F(WaveformTilePaintTest, thePartNotAnalysedYetStaysEmpty)
{
    // The samples cover 30 of the 60 s: 20 s lies inside the drawn part, 40 s after it.
    setLevels(1, 0.5F, 30);
    const QImage shot = image();
    const int middle = view->detailArea()->viewport()->height() / 2;
    EXPECT_TRUE(near(shot.pixelColor(quietColumn(20), middle), kBothBands));
    EXPECT_EQ(shot.pixelColor(quietColumn(40), middle), white());
    // The grid goes on over the empty part.
    const int gridX = static_cast<int>(view->detailArea()->contentWidth() * 50 / kDuration);
    // A line at a fractional position can land on either of two neighbouring pixels, so colour in
    // one of them is enough.
    EXPECT_TRUE(shot.pixelColor(gridX, middle + 40) != white() || shot.pixelColor(gridX + 1, middle + 40) != white());
}

TEST_F(WaveformTilePaintTest, tilesAreDrawnOnceAndAgainAfterAResizeOrNewData)
{
    setLevels(1, 0.5F, kDuration);
    // This first picture draws the tiles; the count taken after it is what the later ones are
    // measured against.
    static_cast<void>(image());
    WaveformContentView* content = view->detailArea()->content();
    const auto drawn = content->renderedTileCount();
    EXPECT_GE(drawn, 1U);
    // The playhead and the selection must not cost a tile drawing, as both change often while the
    // user works.
    vm().preview().setPlayhead(10);
    vm().project().setSelection(TimeSelection(10, 20, kDuration));
    static_cast<void>(image());
    EXPECT_EQ(content->renderedTileCount(), drawn);

    vm().project().setSelection(std::nullopt);
    view->resize(800, 400);
    QCoreApplication::processEvents();
    const QImage taller = image();
    EXPECT_GT(content->renderedTileCount(), drawn);
    const int h = view->detailArea()->viewport()->height();
    // The edge of the peak is looked for at the new height, so an old image that was kept or
    // merely left in place would fail even if the count had gone up.
    EXPECT_TRUE(near(taller.pixelColor(quietColumn(40), static_cast<int>(h / 2 + 0.43 * h - 3)), kPeakOnly));

    const auto afterResize = content->renderedTileCount();
    // The size stays the same here, so only the new envelope can cause the drawing.
    setLevels(0.2F, 0.1F, kDuration);
    static_cast<void>(image());
    EXPECT_GT(content->renderedTileCount(), afterResize);
}

} // namespace
} // namespace belvane::test
