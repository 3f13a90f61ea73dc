#pragma once

#include "BelvaneCore/domain/PermissionKind.h"
#include "BelvaneCore/domain/PermissionState.h"

#include <QCoro/QCoroTask>

namespace belvane {

// Answers and requests the access a recording needs (implemented by
// SystemPermissionService). Only openSystemSettings() fails, when the desktop
// has nothing to show.
class PermissionProviding {
public:
    virtual ~PermissionProviding() = default;

    virtual QCoro::Task<PermissionState> status(PermissionKind kind) = 0;
    // The state after asking; not cancellable, since the question, once shown, is answered or dismissed.
    virtual QCoro::Task<PermissionState> request(PermissionKind kind) = 0;
    // Asks the desktop to show its settings for that kind of access; throws a
    // BelvaneError that says why when nothing could be started.
    virtual QCoro::Task<> openSystemSettings(PermissionKind kind) = 0;
};

} // namespace belvane
