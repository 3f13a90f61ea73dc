#include "BelvaneApp/presentation/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace belvane {

namespace {

// The first of "finished" and "destroyed" delivers the outcome; the waiting
// coroutine is resumed once, on a later turn of the event loop.
struct PendingOutcome {
    bool delivered = false;
    DialogOutcome outcome;
    std::coroutine_handle<> waiter;

    void deliver(DialogOutcome value)
    {
        if (delivered)
            return;
        delivered = true;
        outcome = value;
        if (!waiter)
            return;
        const std::coroutine_handle<> handle = std::exchange(waiter, {});
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
};

struct OutcomeAwaiter {
    std::shared_ptr<PendingOutcome> pending;
    bool await_ready() const noexcept { return pending->delivered; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiter = handle; }
    DialogOutcome await_resume() const { return pending->outcome; }
};

bool showsModalChild(const QWidget* window, const QDialog* except)
{
    const QList<QDialog*> dialogs = window->findChildren<QDialog*>();
    for (const QDialog* other : dialogs) {
        if (other != except && other->isVisible() && other->isModal())
            return true;
    }
    return false;
}

bool takesFocus(const QWidget* widget, const QWidget* window)
{
    return widget->window() == window && widget->isVisible() && widget->isEnabled()
        && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy();
}

// The window's focus, or its first visible control when that is gone or hidden.
QWidget* focusTarget(QWidget* window)
{
    if (QWidget* focus = window->focusWidget(); focus && focus->isVisible() && focus->isEnabled())
        return focus;
    for (QWidget* next = window->nextInFocusChain(); next && next != window; next = next->nextInFocusChain()) {
        if (takesFocus(next, window))
            return next;
    }
    return nullptr;
}

void giveFocusBack(QWidget* window)
{
    if (!window->isVisible() || QApplication::activeModalWidget())
        return;
    window->activateWindow();
    if (QWidget* target = focusTarget(window))
        target->setFocus(Qt::OtherFocusReason);
}

} // namespace

void returnFocusAfter(QDialog* dialog)
{
    QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : QApplication::activeWindow();
    if (!window || window == dialog)
        return;
    // On a later turn, once the dialog is gone; a dialog shown meanwhile keeps the keyboard.
    QObject::connect(
        dialog, &QDialog::finished, window,
        [window] { QTimer::singleShot(0, window, [window] { giveFocusBack(window); }); }, Qt::SingleShotConnection);
}

void showModal(QDialog* dialog)
{
    returnFocusAfter(dialog);
    const QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (window && window->isVisible() && !showsModalChild(window, dialog)) {
        dialog->open();
        return;
    }
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

QCoro::Task<DialogOutcome> dialogFinished(QDialog* dialog)
{
    auto pending = std::make_shared<PendingOutcome>();
    QObject* context = QCoreApplication::instance();
    QObject::connect(dialog, &QDialog::finished, context, [pending](int result) { pending->deliver({result, false}); });
    QObject::connect(dialog, &QObject::destroyed, context, [pending] { pending->deliver({QDialog::Rejected, true}); });
    OutcomeAwaiter awaiter{pending};
    const DialogOutcome outcome = co_await awaiter;
    co_return outcome;
}

} // namespace belvane
