#pragma once

#include <QTimer>
#include <QWidget>

namespace belvane {

// A small indeterminate spinner: an arc that turns while the widget is shown.
class ActivityIndicator : public QWidget {
    Q_OBJECT
public:
    // diameter in pixels
    explicit ActivityIndicator(int diameter, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool isSpinning() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QTimer m_timer;
};

} // namespace belvane
