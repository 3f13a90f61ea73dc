#include "BelvaneApp/presentation/ModalDialog.h"
#include "BelvaneApp/presentation/Metrics.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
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

// The window the dialog belongs to, if it has a parent.
QWidget* ownerWindow(const QDialog* dialog)
{
    return dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
}

QString centringName()
{
    return QStringLiteral("belvane.dialog-centring");
}

// Places its dialog on the middle of the window whenever either of them gets
// a new size or the window a new place; it lives as long as the dialog.
class WindowCentring final : public QObject {
public:
    WindowCentring(QDialog* dialog, QWidget* window)
        : QObject(dialog)
        , m_dialog(dialog)
        , m_window(window)
    {
        setObjectName(centringName());
        dialog->installEventFilter(this);
        window->installEventFilter(this);
    }

    void place()
    {
        if (!m_window || m_placing)
            return;
        m_placing = true;
        fitIntoWindow();
        QRect frame = m_dialog->frameGeometry();
        frame.moveCenter(m_window->frameGeometry().center());
        if (const QScreen* screen = m_window->screen()) {
            const QRect desk = screen->availableGeometry();
            frame.moveRight(std::min(frame.right(), desk.right()));
            frame.moveBottom(std::min(frame.bottom(), desk.bottom()));
            frame.moveLeft(std::max(frame.left(), desk.left()));
            frame.moveTop(std::max(frame.top(), desk.top()));
        }
        m_dialog->move(frame.topLeft());
        m_placing = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_dialog) {
            // The desktop knows the dialog's frame only once it is mapped.
            if (type == QEvent::Show)
                QTimer::singleShot(0, this, &WindowCentring::place);
            // A resize by the user (spontaneous) keeps the place the user chose.
            if (type == QEvent::Show || (type == QEvent::Resize && !event->spontaneous()))
                place();
        } else if (watched == m_window && m_dialog->isVisible()
                   && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
            place();
        }
        return false;
    }

private:
    // A resizable dialog (the file dialog) that would overhang the window
    // takes the window's size less a margin, never less than it needs.
    void fitIntoWindow()
    {
        if (m_dialog->minimumSize() == m_dialog->maximumSize())
            return;
        const QSize room = m_window->size() - QSize(2 * metrics::windowMargin, 2 * metrics::windowMargin);
        const QSize fitted = m_dialog->size().boundedTo(room).expandedTo(m_dialog->minimumSizeHint());
        if (fitted != m_dialog->size())
            m_dialog->resize(fitted);
    }

    QDialog* m_dialog;
    QPointer<QWidget> m_window;
    bool m_placing = false;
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

void centreOnWindow(QDialog* dialog)
{
    QWidget* window = ownerWindow(dialog);
    if (!window || dialog->findChild<QObject*>(centringName(), Qt::FindDirectChildrenOnly))
        return;
    // Owned by the dialog.
    static_cast<void>(new WindowCentring(dialog, window));
}

void returnFocusAfter(QDialog* dialog)
{
    QWidget* window = ownerWindow(dialog);
    if (!window)
        window = QApplication::activeWindow();
    if (!window || window == dialog)
        return;
    // On a later turn, once the dialog is gone; a dialog shown meanwhile keeps the keyboard.
    QObject::connect(
        dialog, &QDialog::finished, window,
        [window] { QTimer::singleShot(0, window, [window] { giveFocusBack(window); }); }, Qt::SingleShotConnection);
}

void showModal(QDialog* dialog)
{
    centreOnWindow(dialog);
    returnFocusAfter(dialog);
    const QWidget* window = ownerWindow(dialog);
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
