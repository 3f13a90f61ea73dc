/*
 * Answers height requests for the offered width or a cap, whichever is smaller; the cap is asked
 * for anew each time.
 */
#include "BelvaneApp/presentation/WrappingLabel.h"

#include <algorithm>

namespace belvane {

WrappingLabel::WrappingLabel(QWidget* parent, std::function<int()> widest)
    : QLabel(parent)
    , m_widest(std::move(widest))
{
    setWordWrap(true);
}

int WrappingLabel::heightForWidth(int width) const
{
    return QLabel::heightForWidth(std::min(width, m_widest ? m_widest() : sizeHint().width()));
}

} // namespace belvane
