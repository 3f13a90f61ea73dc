#pragma once

#include <QLabel>
#include <QStringList>

namespace belvane {

// A plain-text label that shows as many lines as it is allowed (one unless
// told) and ends the last one with "…" when its full text does not fit,
// instead of clipping or wrapping. text() is what it shows; fullText() is
// what it was given. It asks for its whole text on one line; a caller that
// must never widen its layout gives it an ignored horizontal size policy.
class ElidingLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidingLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    QString fullText() const { return m_fullText; }

    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    // The lines as painted at the current width.
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width) const;
    void updateElision();

    QString m_fullText;
    int m_maximumLines = 1;
};

} // namespace belvane
