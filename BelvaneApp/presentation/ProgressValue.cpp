/*
 * Switches updates off around setValue and back on only if they were on before, which schedules
 * the paint.
 */
#include "BelvaneApp/presentation/ProgressValue.h"

#include <QProgressBar>

namespace belvane {

void setProgressValueDeferred(QProgressBar* bar, int value)
{
    const bool deferPaint = bar->updatesEnabled();
    if (deferPaint)
        bar->setUpdatesEnabled(false);
    bar->setValue(value);
    if (deferPaint)
        bar->setUpdatesEnabled(true);
}

} // namespace belvane
