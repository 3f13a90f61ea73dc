#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

namespace belvane {

class EditorViewModel;

using ModelOperation = std::function<QCoro::Task<>(EditorViewModel&)>;

// Starts an awaited view-model operation from a button or a menu item without
// keeping its handle, on the next turn of the event loop. Nothing runs when
// the view model is gone by then; the operation copes with overlapping calls.
void runDetached(QPointer<EditorViewModel> model, ModelOperation operation);

} // namespace belvane
