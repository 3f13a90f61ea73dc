#pragma once

#include <QWidget>

namespace belvane {

// A widget that only decorates: screen readers skip it (its accessible state
// is invisible), so a symbol beside a text is not read out twice. Subclasses
// paint what they show.
class DecorativeWidget : public QWidget {
    Q_OBJECT
public:
    explicit DecorativeWidget(QWidget* parent = nullptr);
};

} // namespace belvane
