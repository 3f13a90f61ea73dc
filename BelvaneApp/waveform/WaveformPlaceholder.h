#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace belvane {

// What the detail waveform shows while there are no samples: a line of text
// and, after a failed analysis, the inline retry button.
class WaveformPlaceholder final : public QWidget {
    Q_OBJECT

public:
    explicit WaveformPlaceholder(QWidget* parent = nullptr);

    // The title shows the retry button; none hides it.
    void setContent(const QString& text, const std::optional<QString>& actionTitle);
    QString text() const;

signals:
    void actionTriggered();

private:
    QLabel* m_label;
    QPushButton* m_button;
};

} // namespace belvane
