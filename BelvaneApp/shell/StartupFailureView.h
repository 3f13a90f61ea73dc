#pragma once

#include <QWidget>

namespace belvane {

// What the window shows when start-up failed: a warning symbol, "Belvane
// konnte nicht starten" and the reason as plain text (it may hold paths).
class StartupFailureView final : public QWidget {
    Q_OBJECT
public:
    // An empty message reads "Unbekannter Startfehler".
    explicit StartupFailureView(const QString& message, QWidget* parent = nullptr);
};

} // namespace belvane
