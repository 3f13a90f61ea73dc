#pragma once

#include <QWidget>

class QLabel;

namespace belvane {

class DecorativeSymbol;

// Whether the selection's length keeps to the 30-second limit: "1–30
// Sekunden" in grey, or "Auswahl zu lang" in red.
class SelectionLimitBadge : public QWidget {
    Q_OBJECT
public:
    explicit SelectionLimitBadge(QWidget* parent = nullptr);

    void setDuration(double seconds);
    QString text() const;

private:
    DecorativeSymbol* m_symbol = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace belvane
