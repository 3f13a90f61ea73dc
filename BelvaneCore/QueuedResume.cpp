#include "BelvaneCore/QueuedResume_p.h"

#include <QMetaObject>

namespace belvane::detail {

QueuedResume::QueuedResume(std::coroutine_handle<> handle) : m_handle(handle) {}

QueuedResume::~QueuedResume() = default;

void QueuedResume::post(std::shared_ptr<QueuedResume> resume)
{
    QObject* context = &resume->m_context;
    // The queued functor owns the object: it is freed when Qt deletes the
    // delivered event, after the context's event handler has returned, so a
    // coroutine that ends inside the resume never deletes a QObject that is
    // still handling its own event.
    QMetaObject::invokeMethod(
        context, [resume = std::move(resume)] { resume->m_handle.resume(); }, Qt::QueuedConnection);
}

void NextEventLoopTurn::await_suspend(std::coroutine_handle<> handle) const
{
    QueuedResume::post(std::make_shared<QueuedResume>(handle));
}

} // namespace belvane::detail
