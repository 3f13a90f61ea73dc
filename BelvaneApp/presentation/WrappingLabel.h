#pragma once

#include <QLabel>

#include <functional>

namespace belvane {

// A word-wrapping label in a widget that its layout places no wider than it
// prefers (aligned, or beside a stretch). A layout asks for the height at the
// width it could give and then places the widget narrower, where the text
// takes more lines and squeezes the controls beside it; this label answers
// for the width it will really get.
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    // `widest` tells the most width the label will get; without it, the
    // label's own preferred width.
    explicit WrappingLabel(QWidget* parent, std::function<int()> widest = {});

    int heightForWidth(int width) const override;

private:
    std::function<int()> m_widest;
};

} // namespace belvane
