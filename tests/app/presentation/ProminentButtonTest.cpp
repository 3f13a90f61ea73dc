// The focus ring of a prominent button, read from its pixels: in a light and a
// dark palette and on every tint the window uses, the focused button differs
// from the unfocused one at its edge, and the ring stands out by at least 3:1
// from the button's face and from the window around it.
#include "BelvaneApp/presentation/BrandColors.h"
#include "BelvaneApp/presentation/ProminentButton.h"
#include "BelvaneApp/presentation/ThemeColors.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace belvane {
namespace {

struct Samples {
    QColor background;
    QColor face;
    std::vector<QColor> edge;
};

// The button's edge at the middle of its top and left sides, three pixels
// deep, with the window just outside and the face just inside.
Samples sample(QWidget& window, QPushButton* button)
{
    constexpr int margin = 4;
    const QImage image = window.grab(button->geometry().adjusted(-margin, -margin, margin, margin)).toImage();
    const double ratio = image.devicePixelRatio();
    const auto at = [&](int x, int y) { return image.pixelColor(static_cast<int>((x + margin) * ratio), static_cast<int>((y + margin) * ratio)); };
    const int midX = button->width() / 2;
    const int midY = button->height() / 2;
    Samples samples{at(-3, midY), at(7, midY), {}};
    for (int depth = 0; depth < 3; ++depth) {
        samples.edge.push_back(at(midX, depth));
        samples.edge.push_back(at(depth, midY));
    }
    return samples;
}

double bestContrast(const std::vector<QColor>& colours, const QColor& against)
{
    double best = 1;
    for (const QColor& colour : colours)
        best = std::max(best, theme::contrastRatio(colour, against));
    return best;
}

TEST(ProminentButton, contrastIsTheRatioOfRelativeLuminances)
{
    EXPECT_DOUBLE_EQ(theme::contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(theme::contrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(theme::contrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
    EXPECT_NEAR(theme::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

TEST(ProminentButton, aFocusedButtonShowsARingOnEveryTintInLightAndDark)
{
    // The kit's dark palette, read off before the light look goes back in.
    test::useDarkViewLook();
    const QPalette dark = QApplication::palette();
    test::useFixedViewLook();
    struct Look { const char* name; QPalette palette; };
    struct Tint { const char* name; QColor colour; };
    for (const Look& look : {Look{"light", QApplication::palette()}, Look{"dark", dark}}) {
        for (const Tint& tint : {Tint{"brand", BrandColors::accent()}, Tint{"record", theme::recordRed()},
                                 Tint{"highlight", theme::accent(look.palette)}}) {
            SCOPED_TRACE(std::string(look.name) + " " + tint.name);
            QWidget window;
            window.setPalette(look.palette);
            auto* row = new QHBoxLayout(&window);
            auto* before = new QPushButton(QStringLiteral("Zum Start"));
            auto* button = new QPushButton(QStringLiteral("Wiedergabe"));
            makeProminent(button, tint.colour);
            row->addWidget(before);
            row->addWidget(button);
            window.show();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            before->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const Samples unfocused = sample(window, button);

            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_TRUE(button->hasFocus());
            const Samples focused = sample(window, button);
            test::saveScreenshot(&window, QStringLiteral("prominent-focus-%1-%2").arg(look.name, tint.name));

            EXPECT_GE(bestContrast(focused.edge, focused.background), 3.0) << "the ring against the window";
            EXPECT_GE(bestContrast(focused.edge, focused.face), 3.0) << "the ring against the face";
            double change = 1;
            for (std::size_t i = 0; i < focused.edge.size(); ++i)
                change = std::max(change, theme::contrastRatio(focused.edge[i], unfocused.edge[i]));
            EXPECT_GE(change, 3.0) << "the focus changes what the edge shows";
            EXPECT_EQ(focused.face, unfocused.face) << "the face keeps its colour";
        }
    }
}

} // namespace
} // namespace belvane
