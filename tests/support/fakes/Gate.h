#pragma once

#include "BelvaneCore/AsyncStream.h"

#include <QCoro/QCoroTask>

#include <stop_token>
#include <vector>

namespace belvane::test {

// A barrier a test can hold and release. While it is held, an operation that
// passes through it waits; release() lets every waiter go on (through the event
// loop). A stop that fires while waiting ends the wait with Cancelled.
class Gate {
public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    // Lets waiters go on rather than leave them suspended for ever.
    ~Gate();

    void hold();
    void release();
    bool isHeld() const { return m_held; }
    // How many operations are waiting at the gate right now.
    int waiting() const;

    // Returns at once when the gate is open; throws Cancelled when stop fires first.
    QCoro::Task<> pass(std::stop_token stop);

private:
    bool m_held = false;
    std::vector<AsyncStream<bool>::Continuation> m_waiters;
};

} // namespace belvane::test
