// The welcome screen and the document header as the window shows them, at the
// window's minimum size and at a large one, saved for a person to look at;
// checked only for what must hold at every size.
#include "BelvaneApp/panels/DocumentHeaderView.h"
#include "BelvaneApp/controls/SourceCardsArea.h"
#include "BelvaneApp/panels/SourceWelcomeView.h"
#include "tests/app/support/WindowViewFixture.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace belvane::test {
namespace {

using WindowViewsScreenshotTest = WindowViewFixture;

TEST_F(WindowViewsScreenshotTest, TheWelcomeScreenFitsTheMinimumAndALargeWindow)
{
    useDevices({microphoneDevice(), FakeAudioDeviceProvider::device(9, QStringLiteral("USB-Audio-Interface Focusrite Scarlett 2i2"))});
    vm().devices().setPermissionState(PermissionKind::microphone, PermissionState::denied);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* welcome = new SourceWelcomeView(&vm(), [] {}, [] {});
    layout->addWidget(welcome);
    for (const QSize size : {QSize(760, 540), QSize(1600, 1000)}) {
        window.resize(size);
        window.show();
        settle();
        EXPECT_EQ(window.size(), size);
        EXPECT_FALSE(welcome->horizontalScrollBar()->isVisible()) << "nothing is cut off at the sides";
        EXPECT_LE(welcome->widget()->minimumSizeHint().width(), 760);
        saveScreenshot(&window, QStringLiteral("window-welcome-%1x%2").arg(size.width()).arg(size.height()));
    }
    EXPECT_TRUE(welcome->cardsArea()->showsRow());
}

TEST_F(WindowViewsScreenshotTest, TheHeaderFitsTheMinimumAndALargeWindow)
{
    startAnalysis(187.3);
    reportAnalysisProgress(0.42);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new DocumentHeaderView(&vm());
    layout->addWidget(header);
    layout->addStretch(1);
    for (const QSize size : {QSize(760, 540), QSize(1600, 1000)}) {
        window.resize(size);
        window.show();
        settle();
        EXPECT_LE(header->minimumSizeHint().width(), 760);
        saveScreenshot(&window, QStringLiteral("window-header-%1x%2").arg(size.width()).arg(size.height()));
    }
}

} // namespace
} // namespace belvane::test
