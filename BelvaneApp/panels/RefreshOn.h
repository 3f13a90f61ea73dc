#pragma once

#include "BelvaneApp/viewmodel/EditorViewModel.h"

#include <QObject>

namespace belvane {

// Runs `refresh` (no arguments) whenever one of the view model's change
// signals fires, for as long as `context` lives.
template <typename Refresh, typename... Signals>
void refreshOn(EditorViewModel* model, QObject* context, Refresh refresh, Signals... changes)
{
    (QObject::connect(model, changes, context, [refresh] { refresh(); }), ...);
}

} // namespace belvane
