/*
 * Spawns a view-model operation and drops its handle, checking that the model still exists just
 * before the call.
 */
#include "BelvaneApp/presentation/DetachedOperation.h"

#include "BelvaneApp/viewmodel/EditorViewModel.h"
#include "BelvaneCore/concurrency/Spawn.h"

namespace belvane {

namespace {

// The operation is taken by value so the coroutine frame keeps the callable alive while it is
// suspended.
QCoro::Task<> runOperation(QPointer<EditorViewModel> model, ModelOperation operation)
{
    if (!model)
        co_return;
    co_await operation(*model);
}

} // namespace

void runDetached(QPointer<EditorViewModel> model, ModelOperation operation)
{
    spawn([model, operation = std::move(operation)](std::stop_token) { return runOperation(model, operation); });
}

} // namespace belvane
