#pragma once

#include <QWidget>

#include <memory>

class QMainWindow;

namespace belvane {

// What the window shows when start-up failed: a warning symbol, "Belvane
// konnte nicht starten" and the reason as plain text (it may hold paths).
class StartupFailureView final : public QWidget {
    Q_OBJECT
public:
    // An empty message reads "Unbekannter Startfehler".
    explicit StartupFailureView(const QString& message, QWidget* parent = nullptr);

    // The program's window showing this view, titled "Belvane", at the
    // editor window's default size.
    static std::unique_ptr<QMainWindow> makeWindow(const QString& message);
};

} // namespace belvane
