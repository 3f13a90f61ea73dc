#pragma once

#include <QTimer>
#include <QWidget>

namespace belvane {

// A small indeterminate progress indicator: a turning arc. It turns only while
// shown, and its accessible name says what is under way.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(const QString& accessibleName, QWidget* parent = nullptr);

    bool isSpinning() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace belvane
