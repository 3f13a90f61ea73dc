/*
 * Puts the added cards into a single box layout and flips its direction between row and column. A
 * resize only queues the choice; the queued call compares the width of the whole row with the
 * current width. The size hints ask for the row but accept the widest single card, so the area can
 * become narrow enough to stack.
 */
#include "BelvaneApp/controls/SourceCardsArea.h"
#include "BelvaneApp/presentation/Metrics.h"

#include <QBoxLayout>
#include <QTimer>

#include <algorithm>

namespace belvane {

SourceCardsArea::SourceCardsArea(QWidget* parent)
    : QWidget(parent)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(metrics::cardGap);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

void SourceCardsArea::addCard(QWidget* card)
{
    m_cards.push_back(card);
    m_layout->addWidget(card, 1);
}

// Summed from the cards' hints, not from m_layout, so the result is the same while stacked. Three
// cards have two gaps; max keeps an empty area at 0.
int SourceCardsArea::rowWidth() const
{
    int width = 0;
    for (const QWidget* card : m_cards)
        width += card->sizeHint().width();
    return width + metrics::cardGap * std::max(0, static_cast<int>(m_cards.size()) - 1);
}

QSize SourceCardsArea::sizeHint() const
{
    return {rowWidth(), m_layout->sizeHint().height()};
}

QSize SourceCardsArea::minimumSizeHint() const
{
    int width = 0;
    for (const QWidget* card : m_cards)
        width = std::max(width, card->minimumSizeHint().width());
    return {width, m_layout->minimumSize().height()};
}

void SourceCardsArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_choiceQueued)
        return;
    m_choiceQueued = true;
    // Several resizes in one turn share one choice. With `this` as context, the call is dropped if
    // the widget is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_choiceQueued = false;
        chooseArrangement();
    });
}

void SourceCardsArea::chooseArrangement()
{
    const bool row = rowWidth() <= width();
    if (row == m_showsRow)
        return;
    m_showsRow = row;
    m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(row ? metrics::cardGap : metrics::groupGap);
    updateGeometry();
}

} // namespace belvane
