/*
 * Sets up a vertical scroll area and brings a widget inside one into view. The scrolling is
 * queued, then finds the area, settles the layouts and moves the bar, so geometry is read only
 * when it is current.
 */
#include "BelvaneApp/presentation/ScrollingColumn.h"
#include "BelvaneApp/presentation/Metrics.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace belvane {

void makeScrollingColumn(QScrollArea* area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
}

namespace {

QScrollArea* enclosingScrollArea(QWidget* widget)
{
    for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor))
            return area;
    }
    return nullptr;
}

} // namespace

void scrollIntoView(QWidget* widget)
{
    // The widget is the timer's context, so the call is dropped if it is destroyed first.
    QTimer::singleShot(0, widget, [widget] {
        QScrollArea* area = enclosingScrollArea(widget);
        if (!area || !widget->isVisible())
            return;
        // A card that just appeared has its place only after the pending layouts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Measured in the content's coordinates, which do not change with the scroll position.
        const QRect placed(widget->mapTo(area->widget(), QPoint()), widget->size());
        const int viewportHeight = area->viewport()->height();
        const int top = area->verticalScrollBar()->value();
        int target = top;
        if (placed.bottom() + metrics::scrollMargin > top + viewportHeight)
            target = placed.bottom() + metrics::scrollMargin - viewportHeight;
        // Checked last so the top wins. With a margin of 10, a view of 200 and a widget 300 high
        // at 250, the bottom asks for 359 and the top lowers that to 240.
        if (placed.top() - metrics::scrollMargin < target)
            target = placed.top() - metrics::scrollMargin;
        area->verticalScrollBar()->setValue(target);
    });
}

} // namespace belvane
