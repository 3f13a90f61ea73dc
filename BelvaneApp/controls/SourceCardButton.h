#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>

namespace belvane {

// One large source card of the welcome screen: symbol, title and a detail of
// at most two lines on a rounded card. The whole card is the button.
class SourceCardButton final : public QAbstractButton {
    Q_OBJECT
public:
    SourceCardButton(const QString& title, const QString& symbol, const QString& identifier, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& detail() const { return m_detail; }
    // Outside text allowed: painted as plain text.
    void setDetail(const QString& detail);
    // Draws the outline 2 wide instead of 1.
    void setIncreasedContrast(bool increased);
    bool increasedContrast() const { return m_increasedContrast; }
    // The detail as painted in `width`: at most two lines, the last elided.
    QStringList detailLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void updateAccessibleTexts();
    QFont titleFont() const;
    QFont detailFont() const;

    QString m_title;
    QString m_symbol;
    QString m_detail;
    bool m_increasedContrast = false;
    // The focus ring shows only for focus that came from the keyboard.
    bool m_keyboardFocus = false;
};

} // namespace belvane
