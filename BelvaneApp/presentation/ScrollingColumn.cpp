#include "BelvaneApp/presentation/ScrollingColumn.h"

#include <QScrollArea>

namespace belvane {

void makeScrollingColumn(QScrollArea* area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setFocusPolicy(Qt::NoFocus);
}

} // namespace belvane
