#pragma once

#include <QDialog>
#include <QDialogButtonBox>

#include <optional>

class QLabel;
class QPushButton;

namespace belvane {

// A question whose buttons carry their roles; the desktop orders them by its
// own rules (GNOME and KDE differ). Every text is shown verbatim. A button
// finishes the dialog with its choice; Escape or the window's close button
// finishes it without one, unless the question insists on an answer.
class QuestionDialog final : public QDialog {
    Q_OBJECT
public:
    explicit QuestionDialog(QWidget* parent = nullptr);

    void setHeadline(const QString& text);
    void setMessage(const QString& text);
    QLabel* messageLabel() const { return m_message; }
    // `choice` is what chosen() answers after a click; `role` places the
    // button (AcceptRole, DestructiveRole, RejectRole); the first default
    // button takes Return.
    QPushButton* addChoice(const QString& text, int choice, QDialogButtonBox::ButtonRole role, bool isDefault = false);
    // Without a way out, Escape and the close button do nothing.
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }

    // The clicked button's choice; empty after a dismissal.
    std::optional<int> chosen() const { return m_chosen; }

    void reject() override;

private:
    QLabel* m_headline = nullptr;
    QLabel* m_message = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    std::optional<int> m_chosen;
    bool m_dismissible = true;
};

} // namespace belvane
