#pragma once

#include <QCoro/QCoroTask>

#include <exception>

namespace belvane {

// Runs one awaited step and keeps what it threw in failure instead of
// throwing; failure belongs to the awaiting frame, which outlives the step.
QCoro::Task<> attempt(QCoro::Task<> step, std::exception_ptr& failure);

// Runs one awaited step whose failure changes nothing.
QCoro::Task<> attempt(QCoro::Task<> step);

} // namespace belvane
