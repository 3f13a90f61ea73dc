#pragma once

#include "BelvaneApp/viewmodel/SignalSender.h"

#include <QObject>

namespace belvane {

// Runs `refresh` (no arguments) whenever one of the change signals of the
// view model or its parts fires, for as long as `context` lives.
template <typename Refresh, typename... Signals>
void refreshOn(EditorViewModel* model, QObject* context, Refresh refresh, Signals... changes)
{
    (QObject::connect(senderIn<typename QtPrivate::FunctionPointer<Signals>::Object>(model), changes, context,
                      [refresh] { refresh(); }),
     ...);
}

} // namespace belvane
