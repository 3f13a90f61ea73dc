#pragma once

#include <QProgressBar>

namespace belvane {

// A determinate progress bar without text whose screen-reader value is the
// whole percent followed by " Prozent" ("42 Prozent").
class PercentProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit PercentProgressBar(QWidget* parent = nullptr);

    // 0 to 1; anything outside is clamped.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    QString accessibleValue() const;

private:
    double m_fraction = 0.0;
};

// QProgressBar::setValue repaints at once, and with it every dirty part of the
// window, in the middle of the caller's change; this sets the value so the bar
// is painted with the next update instead.
void setProgressValueDeferred(QProgressBar* bar, int value);

} // namespace belvane
