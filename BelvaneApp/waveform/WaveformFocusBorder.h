#pragma once

#include "BelvaneApp/presentation/AccessibilitySettings.h"

#include <QWidget>

namespace belvane {

// The rounded outline over the detail area: the accent colour while it has
// keyboard focus, else a hairline. It takes no mouse events.
class WaveformFocusBorder final : public QWidget {
    Q_OBJECT

public:
    explicit WaveformFocusBorder(QWidget* parent);

    void setFocused(bool focused);
    void setAccessibilitySettings(AccessibilitySettings settings);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_focused = false;
    AccessibilitySettings m_settings;
};

} // namespace belvane
