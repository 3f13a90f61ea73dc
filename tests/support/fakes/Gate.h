#pragma once

#include "BelvaneCore/concurrency/AsyncStream.h"
#include "BelvaneCore/concurrency/Cancelled.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <stop_token>
#include <vector>

namespace belvane::test {

// Ends a wait at a gate that was destroyed meanwhile (its fake is gone). It is
// a cancellation, so the view model shows nothing; a fake that counts its
// cancellations lets this one pass, because its counters are gone too.
struct GateGone : Cancelled {
    const char* what() const noexcept override;
};

// A barrier a test can hold and release. While it is held, an operation that
// passes through it waits; release() lets every waiter go on (through the event
// loop). A stop that fires while waiting ends the wait with Cancelled.
class Gate {
public:
    Gate() = default;
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    // Lets the waiters go on with GateGone, so none touches the fake after it.
    ~Gate();

    void hold();
    void release();
    // How many operations are waiting at the gate right now.
    int waiting() const;

    // Returns at once when the gate is open; throws Cancelled when stop fires
    // first and GateGone when the gate is destroyed first. The waiter keeps the
    // gate's state, never the gate itself.
    QCoro::Task<> pass(std::stop_token stop);

private:
    struct State {
        bool held = false;
        bool gone = false;
        std::vector<AsyncStream<bool>::Continuation> waiters;
    };
    static void open(State& state);

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace belvane::test
