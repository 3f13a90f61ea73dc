#pragma once

#include "BelvaneApp/presentation/DecorativeWidget.h"

namespace belvane {

// The length against the 30-second maximum as a ring that fills clockwise
// from the top, with the length in its middle. Decorative: the length field
// and the badge say the same to a screen reader.
class SelectionDurationRing : public DecorativeWidget {
    Q_OBJECT
public:
    explicit SelectionDurationRing(QWidget* parent = nullptr);

    void setDuration(double seconds);
    double duration() const { return m_duration; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_duration = 0;
};

} // namespace belvane
