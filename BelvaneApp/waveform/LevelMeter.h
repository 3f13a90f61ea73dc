#pragma once

#include <QWidget>

class QProgressBar;

namespace belvane {

// The input level of a running recording as a bar, read by screen readers as
// one element "Live-Pegel" with the level in whole percent.
class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);

    // 0 (silence) to 1 (full scale); anything else is held to that range, and
    // a level that is no number reads as silence.
    void setLevel(float level);
    float level() const { return m_level; }
    // The value screen readers hear, e.g. "42 Prozent".
    QString valueText() const;

private:
    float m_level = 0;
    QProgressBar* m_bar = nullptr;
};

} // namespace belvane
