// The panels together as the window arranges them: the compact layout at the
// window's smallest size (760 × 540) and the regular layout with its
// 320-pixel inspector. Everything must fit without overlapping; the
// screenshots are for a person to look at.
#include "BelvaneApp/panels/ExportBarView.h"
#include "BelvaneApp/panels/TimelineControlsView.h"
#include "BelvaneApp/panels/TransportView.h"
#include "tests/app/support/EditorViewModelFixture.h"
#include "tests/app/support/ViewTestEnvironment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace belvane::test {
namespace {

// Lays out the real panels around a placeholder waveform and checks that the space suffices. Both
// tests start from the state seeded in the constructor, with a document, a selection, a playhead
// and a finished export, so the panels are measured with content. Geometry is read after the
// window has been shown and pending events have run, since positions are not final before that.
class PanelsLayoutTest : public EditorViewModelFixture {
protected:
    PanelsLayoutTest()
    {
        useFixedViewLook();
        seedProject(document(95.0), 30.0);
        // The selection lasts 32.5 - 12.5 = 20 seconds, matching the duration of the export below,
        // and the playhead at 20.25 lies inside it.
        vm().project().setSelection(selection(12.5, 32.5, 95.0));
        vm().preview().setPlayhead(20.25);
        markChanged();
        Access::setLastExport(vm(), ExportVerification(QUrl::fromLocalFile(QStringLiteral("/home/nutzer/Musik/Sommerlied.m4r")),
                                                       20.0, QStringLiteral("AAC-LC / MPEG-4"), 44100.0, 2, 256000, 640000, true));
    }
    // A stand-in for the waveform, which takes what is left.
    static QWidget* waveform(QWidget* parent)
    {
        auto* area = new QLabel(QStringLiteral("Wellenform"), parent);
        area->setAlignment(Qt::AlignCenter);
        // Keeps the placeholder from shrinking to nothing, so the panels cannot gain room by
        // taking the waveform's last 120 pixels.
        area->setMinimumHeight(120);
        area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        area->setStyleSheet(QStringLiteral("background: #dde3ea; color: #888;"));
        return area;
    }
    // Needs a finished layout. Lying inside the window is not enough, because a squeezed panel
    // would also pass; the second check therefore demands at least the panel's own minimum width.
    static void expectInside(const QWidget& window, const QWidget* panel)
    {
        const QRect placed(panel->mapTo(&window, QPoint()), panel->size());
        EXPECT_TRUE(window.rect().contains(placed)) << panel->metaObject()->className();
        EXPECT_GE(panel->width(), panel->minimumSizeHint().width()) << panel->metaObject()->className();
    }
};

TEST_F(PanelsLayoutTest, TheCompactLayoutFitsTheSmallestWindow)
{
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // The waveform alone has a stretch factor, so spare height goes to it.
    column->addWidget(waveform(&window), 1);
    auto* timeline = new TimelineControlsView(&vm(), TimelineControlsLayout::adaptive, {}, &window);
    auto* transport = new TransportView(&vm(), {}, &window);
    auto* bar = new ExportBarView(&vm(), ExportBarLayout::adaptive, false, &window);
    column->addWidget(timeline);
    column->addWidget(transport);
    column->addWidget(bar);
    window.resize(760, 540);
    window.show();
    settle();
    QCoreApplication::processEvents();
    // A top-level layout stops its window from becoming smaller than the contents allow, so a too
    // wide panel would enlarge the window and still lie inside it. This check catches that case.
    EXPECT_LE(window.minimumSizeHint().width(), 760);
    for (const QWidget* panel : {static_cast<QWidget*>(timeline), static_cast<QWidget*>(transport), static_cast<QWidget*>(bar)})
        expectInside(window, panel);
    saveScreenshot(&window, QStringLiteral("panels-compact-760x540"));
}

TEST_F(PanelsLayoutTest, TheInspectorHoldsTheControlsInItsThreeHundredTwentyPoints)
{
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    auto* editor = new QVBoxLayout;
    editor->addWidget(waveform(&window), 1);
    auto* transport = new TransportView(&vm(), {}, &window);
    editor->addWidget(transport);
    row->addLayout(editor, 1);
    auto* scroll = new QScrollArea(&window);
    scroll->setFixedWidth(320);
    // The inspector follows the viewport's width but not below its own minimum. With the
    // horizontal scroll bar off, anything wider would be cut off out of reach.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inspector = new QWidget;
    auto* content = new QVBoxLayout(inspector);
    // The side margins take 2 × 16 pixels, leaving the panels at most 320 - 32 = 288.
    content->setContentsMargins(16, 16, 16, 16);
    content->setSpacing(14);
    auto* timeline = new TimelineControlsView(&vm(), TimelineControlsLayout::inspector, {}, inspector);
    auto* bar = new ExportBarView(&vm(), ExportBarLayout::inspector, true, inspector);
    content->addWidget(timeline);
    content->addWidget(bar);
    // Absorbs leftover height, keeping the panels together at the top.
    content->addStretch(1);
    scroll->setWidget(inspector);
    row->addWidget(scroll);
    window.resize(1400, 900);
    window.show();
    settle();
    QCoreApplication::processEvents();
    // Compared with the viewport rather than with 320, because a frame or a vertical scroll bar
    // takes its width from the same space.
    EXPECT_LE(inspector->minimumSizeHint().width(), scroll->viewport()->width());
    saveScreenshot(&window, QStringLiteral("panels-regular-1400x900"));
}

} // namespace
} // namespace belvane::test
