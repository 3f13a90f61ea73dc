#pragma once

#include <QWidget>

namespace belvane {

// The content of a scroll area whose items stand in one column. A scroll area
// takes its content's height for a width as the least height it gives it, and
// a layout answers that with the preferred height of every item: an item that
// could shrink (the waveform) would make the column scroll although all fits.
// This column asks, for a width, for the height each item needs at least: an
// item whose height depends on its width gets that height, any other its
// minimum. Whatever the area has beyond that goes to the stretching items.
class ShrinkableColumn : public QWidget {
    Q_OBJECT
public:
    explicit ShrinkableColumn(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
};

} // namespace belvane
