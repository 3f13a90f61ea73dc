#pragma once

#include <QString>
#include <QWidget>

namespace belvane {

// One numbered step of the iPhone guide, painted as a single card so a screen
// reader reads it as one element: "Schritt N: Title. Detail". The action step
// (the one the user does now) is highlighted.
class IPhoneHandoffStep : public QWidget {
    Q_OBJECT
public:
    IPhoneHandoffStep(int number, const QString& title, const QString& detail, bool isAction, QWidget* parent = nullptr);

    int number() const { return m_number; }
    QString title() const { return m_title; }
    QString detail() const { return m_detail; }
    bool isAction() const { return m_isAction; }

    static QString accessibleText(int number, const QString& title, const QString& detail);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QFont detailFont() const;
    QFont badgeFont() const;
    // The texts' rectangles inside a card of the given width.
    QRect titleRect(int width) const;
    QRect detailRect(int width) const;

    int m_number;
    QString m_title;
    QString m_detail;
    bool m_isAction;
};

} // namespace belvane
