/*
 * Holds two child widgets, shows one of them and sizes it by hand, as no layout is installed. A
 * resize or a child's layout request places the shown child at once, then compares the wide
 * child's preferred width with the room. When the choice should change, one zero-delay timer is
 * queued, and applyArrangement does the switch.
 */
#include "BelvaneApp/presentation/FirstFitContainer.h"

#include <QEvent>
#include <QTimer>

namespace belvane {

FirstFitContainer::FirstFitContainer(QWidget* wide, QWidget* narrow, QWidget* parent)
    : QWidget(parent)
    , m_wide(wide)
    , m_narrow(narrow)
{
    m_wide->setParent(this);
    m_narrow->setParent(this);
    // Hidden explicitly, so that showing the container does not show this child as well.
    m_narrow->hide();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FirstFitContainer::sizeHint() const
{
    const QSize wideHint = m_wide->sizeHint();
    const QWidget* active = m_showsWide ? m_wide : m_narrow;
    // The width is the wide child's even while the narrow one shows, so the layout can offer
    // enough room to switch back.
    return {wideHint.width(), active->sizeHint().height()};
}

QSize FirstFitContainer::minimumSizeHint() const
{
    const QWidget* active = m_showsWide ? m_wide : m_narrow;
    const QSize activeMinimum = active->minimumSizeHint().expandedTo(active->minimumSize());
    const QSize narrowMinimum = m_narrow->minimumSizeHint().expandedTo(m_narrow->minimumSize());
    return {narrowMinimum.width(), activeMinimum.height()};
}

bool FirstFitContainer::hasHeightForWidth() const
{
    return (m_showsWide ? m_wide : m_narrow)->hasHeightForWidth();
}

int FirstFitContainer::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    const QWidget* active = m_showsWide ? m_wide : m_narrow;
    return active->heightForWidth(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
}

bool FirstFitContainer::wideFits() const
{
    // An exact fit counts: a hint of 600 fits in 600 but not in 599.
    return m_wide->sizeHint().width() <= contentsRect().width();
}

void FirstFitContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeActive();
    if (wideFits() == m_showsWide || m_switchQueued)
        return;
    m_switchQueued = true;
    QTimer::singleShot(0, this, &FirstFitContainer::applyArrangement);
}

bool FirstFitContainer::event(QEvent* event)
{
    // A child's preferred size changed: the parent's layout must ask again,
    // and the choice may change with it.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        placeActive();
        if (!m_switchQueued && wideFits() != m_showsWide) {
            m_switchQueued = true;
            QTimer::singleShot(0, this, &FirstFitContainer::applyArrangement);
        }
    }
    return QWidget::event(event);
}

void FirstFitContainer::applyArrangement()
{
    // Cleared before anything else, so a resize caused by the switch can queue another one.
    m_switchQueued = false;
    // Measured again, since the width may have changed back after the timer was queued.
    const bool wide = wideFits();
    if (wide == m_showsWide)
        return;
    m_showsWide = wide;
    m_wide->setVisible(wide);
    m_narrow->setVisible(!wide);
    placeActive();
    updateGeometry();
    // Sent last, when showsWide() and the children's visibility already match the new choice.
    emit arrangementChanged(wide);
}

void FirstFitContainer::placeActive()
{
    (m_showsWide ? m_wide : m_narrow)->setGeometry(contentsRect());
}

ArrangementWidget::ArrangementWidget(std::function<QSize()> preferredSize, QWidget* parent)
    : QWidget(parent)
    , m_preferredSize(std::move(preferredSize))
{
}

QSize ArrangementWidget::sizeHint() const
{
    // The function runs at each request, so whatever it captures must stay valid as long as this
    // widget can be asked for its size.
    return m_preferredSize ? m_preferredSize() : QWidget::sizeHint();
}

} // namespace belvane
