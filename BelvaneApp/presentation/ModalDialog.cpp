/*
 * Shows dialogs without blocking and lets a coroutine wait for their end. dialogFinished ties two
 * signals of the dialog to one shared PendingOutcome and suspends through OutcomeAwaiter; deliver
 * stores the outcome and queues the resumption. showModal takes no part in the waiting and only
 * picks the modality.
 */
#include "BelvaneApp/presentation/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QMetaObject>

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
        // A dialog that finishes and is deleted later fires both signals; the first result stays
        // and the second is dropped.
        if (delivered)
            return;
        delivered = true;
        outcome = value;
        if (!waiter)
            return;
        // The handle is taken out before queueing, so nothing can resume it again. Queueing lets
        // the signal's emission end first, since the resumed code may delete the dialog.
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
        // The dialog about to be shown is itself a child of the window and must not count.
        if (other != except && other->isVisible() && other->isModal())
            return true;
    }
    return false;
}

} // namespace

void showModal(QDialog* dialog)
{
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
    // The lambdas share ownership of the state, so it outlives the dialog.
    QObject::connect(dialog, &QDialog::finished, context, [pending](int result) { pending->deliver({result, false}); });
    QObject::connect(dialog, &QObject::destroyed, context, [pending] { pending->deliver({QDialog::Rejected, true}); });
    OutcomeAwaiter awaiter{pending};
    const DialogOutcome outcome = co_await awaiter;
    co_return outcome;
}

} // namespace belvane
