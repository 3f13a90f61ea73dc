#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace belvane {

class TimeLineEdit;

// One typed time: a caption, a field that shows minutes, seconds and
// hundredths, and a hint line under it. Nothing is read while the user types;
// Return or leaving the field commits the text: a text that is no time or that
// the caller's check refuses stays with a German message, an accepted one is
// handed to the caller and shown again in the standard form. A refused text
// gives way to the caller's value when that changes from elsewhere, and
// Escape brings the caller's value back.
class TimeValueField : public QWidget {
    Q_OBJECT
public:
    // A message refuses the value and is shown; none accepts it.
    using Validation = std::function<std::optional<QString>(double)>;

    // `identifier` names the field; its caption and hint line are named
    // `identifier` + ".label" and + ".validation".
    TimeValueField(const QString& title, const QString& identifier, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    // The caller's current value in seconds. A different value replaces the
    // text and clears a message, except for a text the user is typing and
    // that was not refused.
    void setValue(double seconds);
    // Shows the caller's value again and clears a message (Escape does it).
    void revert();
    double value() const { return m_value; }
    void setValidation(Validation check);

    QString draft() const;
    std::optional<QString> validationMessage() const { return m_message; }

    // Reads the text, checks it and hands an accepted value on.
    void commit();

    QLineEdit* lineEdit() const;

signals:
    void valueCommitted(double seconds);

private:
    void onFocusGained(Qt::FocusReason reason);
    void onFocusLost(Qt::FocusReason reason);
    void setMessage(std::optional<QString> message);
    void showCallerValue();
    void updateHint();

    QString m_title;
    double m_value = 0;
    Validation m_validation;
    std::optional<QString> m_message;
    // Set once the user (not the window's first activation) put the focus here.
    bool m_focusedByUser = false;
    bool m_everFocused = false;
    QLabel* m_caption = nullptr;
    TimeLineEdit* m_edit = nullptr;
    QLabel* m_hint = nullptr;
};

} // namespace belvane
