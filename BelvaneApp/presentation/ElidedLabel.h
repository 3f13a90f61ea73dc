#pragma once

#include <QLabel>
#include <QString>

namespace belvane {

// One line of plain text that ends in "…" when it does not fit. Screen
// readers and the tooltip get the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    const QString& fullText() const { return m_fullText; }
    void setFullText(const QString& text);
    bool isElided() const { return text() != m_fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyElision();

    QString m_fullText;
};

} // namespace belvane
