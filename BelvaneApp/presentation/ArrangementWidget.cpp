/*
 * Answers the size hint from a supplied function, or from QWidget when that function is empty.
 */
#include "BelvaneApp/presentation/ArrangementWidget.h"

namespace belvane {

ArrangementWidget::ArrangementWidget(std::function<QSize()> preferredSize, QWidget* parent)
    : QWidget(parent)
    , m_preferredSize(std::move(preferredSize))
{
}

QSize ArrangementWidget::sizeHint() const
{
    return m_preferredSize ? m_preferredSize() : QWidget::sizeHint();
}

} // namespace belvane
