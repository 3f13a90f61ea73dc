#pragma once

#include <QWidget>

#include <vector>

class QBoxLayout;

namespace belvane {

// The source cards side by side when that row fits the width, else stacked.
// One set of cards moves between the two arrangements, so every card exists
// once; the switch happens on the next turn of the event loop.
class SourceCardsArea final : public QWidget {
    Q_OBJECT
public:
    explicit SourceCardsArea(QWidget* parent = nullptr);

    void addCard(QWidget* card);
    bool showsRow() const { return m_showsRow; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowWidth() const;
    void chooseArrangement();

    QBoxLayout* m_layout = nullptr;
    std::vector<QWidget*> m_cards;
    bool m_showsRow = true;
    bool m_choiceQueued = false;
};

} // namespace belvane
