#pragma once

#include <QLabel>

namespace belvane {

// A plain-text label that never widens its layout: it shows as many lines as
// it is given (one or two) and ends the last one with "…" when the text does
// not fit. Screen readers get the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    // The lines as painted at the current width.
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int width) const;

    int m_maximumLines = 1;
};

} // namespace belvane
