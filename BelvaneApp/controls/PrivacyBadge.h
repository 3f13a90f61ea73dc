#pragma once

#include <QWidget>

namespace belvane {

// "Nur auf diesem Computer": a lock and the text on a quiet capsule.
class PrivacyBadge final : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyBadge(QWidget* parent = nullptr);

    static QString text();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace belvane
