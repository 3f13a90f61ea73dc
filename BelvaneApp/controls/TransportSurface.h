#pragma once

#include "BelvaneApp/presentation/AccessibilitySettings.h"

#include <QWidget>

namespace belvane {

// The capsule behind the transport row. Qt Widgets has no blurred material,
// so the translucent look is the control background at 0.85 (lighter than the
// window, as the material is); with reduced transparency the capsule is
// opaque and always outlined, and increased contrast strengthens the outline.
class TransportSurface : public QWidget {
    Q_OBJECT
public:
    explicit TransportSurface(QWidget* parent = nullptr);

    void setAccessibilitySettings(AccessibilitySettings settings);

    struct Look {
        QColor fill;
        // A width of 0: no outline.
        double strokeWidth = 0;
        QColor stroke;
    };
    static Look look(const QPalette& palette, AccessibilitySettings settings);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AccessibilitySettings m_settings;
};

} // namespace belvane
