#pragma once

#include <QLineEdit>

namespace belvane {

// The text field of a time value field: fixed-pitch digits, a width between
// 96 and 126 px, and the red error symbol painted at its trailing edge, so
// the symbol is no element of its own for screen readers.
class TimeLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TimeLineEdit(QWidget* parent = nullptr);

    void setShowsError(bool shows);
    bool showsError() const { return m_showsError; }

    QSize sizeHint() const override;

signals:
    void focusGained(Qt::FocusReason reason);
    void focusLost(Qt::FocusReason reason);
    void escapePressed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect errorIconRect() const;

    bool m_showsError = false;
};

} // namespace belvane
