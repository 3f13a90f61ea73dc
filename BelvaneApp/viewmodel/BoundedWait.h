#pragma once

#include "BelvaneApp/viewmodel/Scheduler.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace belvane {

enum class BoundedWaitOutcome {
    settled,    // `busy` answered false
    timedOut,   // still busy after 30 s
    superseded, // `current` answered false: the task must end without writing
};

// Polls `busy` every 20 ms of the scheduler's clock until it answers false,
// for at most 30 s, asking `current` (the task's TaskCurrency) before each
// question. The pauses take no stop token: they hold even when the waiting
// task is cancelled.
QCoro::Task<BoundedWaitOutcome> waitWhileBusy(std::shared_ptr<Scheduler> scheduler, std::function<bool()> current,
                                              std::function<bool()> busy);

// The wait of quit and close for work to settle: true once `busy` answers
// false; `timedOut` (the caller's alert) runs when it is still busy after 30 s.
QCoro::Task<bool> waitUntilSettled(std::shared_ptr<Scheduler> scheduler, std::function<bool()> current,
                                   std::function<bool()> busy, std::function<void()> timedOut);

} // namespace belvane
