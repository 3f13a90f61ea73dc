/*
 * Adds up the least height a column needs at a given width from its layout's margins, items and
 * spacing.
 */
#include "BelvaneApp/presentation/ShrinkableColumn.h"

#include <QLayout>

#include <algorithm>

namespace belvane {

ShrinkableColumn::ShrinkableColumn(QWidget* parent)
    : QWidget(parent)
{
}

int ShrinkableColumn::heightForWidth(int width) const
{
    const QLayout* column = layout();
    if (!column)
        return QWidget::heightForWidth(width);
    const QMargins margins = column->contentsMargins();
    const int inner = width - margins.left() - margins.right();
    int height = margins.top() + margins.bottom();
    int items = 0;
    for (int i = 0; i < column->count(); ++i) {
        QLayoutItem* item = column->itemAt(i);
        // Hidden widgets take no height and no spacing.
        if (item->isEmpty())
            continue;
        const int least = item->minimumSize().height();
        height += item->hasHeightForWidth() ? std::max(least, item->heightForWidth(inner)) : least;
        ++items;
    }
    // Two items of 20 and 30 with margins of 8 and spacing 6 give 16 + 50 + 6 = 72; an empty
    // column gives its margins alone.
    return height + std::max(0, items - 1) * std::max(0, column->spacing());
}

} // namespace belvane
