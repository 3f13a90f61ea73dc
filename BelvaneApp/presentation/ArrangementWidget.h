#pragma once

#include <QWidget>

#include <functional>

namespace belvane {

// One arrangement of a FirstFitContainer whose controls move between the
// arrangements (one set of controls, so no identifier exists twice). While its
// controls are elsewhere it still reports the size it would want with them.
class ArrangementWidget : public QWidget {
    Q_OBJECT
public:
    explicit ArrangementWidget(std::function<QSize()> preferredSize = {}, QWidget* parent = nullptr);

    QSize sizeHint() const override;

private:
    std::function<QSize()> m_preferredSize;
};

} // namespace belvane
