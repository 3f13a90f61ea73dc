#pragma once

#include "BelvaneApp/viewmodel/Scheduler.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace belvane {

enum class BoundedWaitOutcome {
    settled,  // `busy` answered false
    timedOut, // still busy after 30 s
    ownerGone,
};

// Polls `busy` every 20 ms of the scheduler's clock until it answers false,
// for at most 30 s. `busy` is asked only while `owner` exists. The pauses take
// no stop token: they hold even when the waiting task is cancelled.
QCoro::Task<BoundedWaitOutcome> waitWhileBusy(QPointer<QObject> owner, std::shared_ptr<Scheduler> scheduler,
                                              std::function<bool()> busy);

} // namespace belvane
