/*
 * Takes a recording from one state to the next in answer to events, and refuses events that the
 * current state does not allow. handle() passes the stored state and the event to next(), which
 * finds the event's type, checks the state against it and builds a fresh state. The usual path
 * runs Idle, RequestingPermission, Preparing, Recording, Stopping, Completed, with the source and
 * later the session handed along.
 */
#include "BelvaneCore/domain/RecordingStateMachine.h"

#include "BelvaneCore/domain/RecordingTransitionError.h"

#include <utility>

namespace belvane {

namespace {

using State = RecordingState;
using Event = RecordingEvent;

// Being [[noreturn]] lets next() use a pointer right after its null check and end without a return
// statement.
[[noreturn]] void refuse(const State& state, const Event& event)
{
    throw RecordingTransitionError::invalidTransition(state.displayText(), event.displayText());
}

// The cells of the transition table, one event column at a time. Every path
// either returns the new state or throws; the caller assigns only on return.
State next(const State& state, const Event& event)
{
    if (const auto* start = std::get_if<Event::StartRequested>(&event.value)) {
        // Idle, Completed, Cancelled and Failed all accept a start, so no reset is needed between
        // two recordings.
        if (state.isActive())
            refuse(state, event);
        return State::RequestingPermission { start->source };
    }
    if (const auto* denied = std::get_if<Event::PermissionDenied>(&event.value)) {
        const auto* requesting = std::get_if<State::RequestingPermission>(&state.value);
        if (!requesting)
            refuse(state, event);
        return State::Failed { RecordingFailure(requesting->source, denied->message,
                                                RecordingStateMachine::permissionDeniedSuggestion()) };
    }
    if (const auto* prepared = std::get_if<Event::Prepared>(&event.value)) {
        const auto* preparing = std::get_if<State::Preparing>(&state.value);
        if (!preparing)
            refuse(state, event);
        // Only the sources are compared. The session is taken whole from the event, and Stopping
        // and Completed later carry it on unchanged.
        if (!(prepared->session.source == preparing->source))
            throw RecordingTransitionError::sourceMismatch();
        return State::Recording { prepared->session };
    }
    if (const auto* finished = std::get_if<Event::Finished>(&event.value)) {
        const auto* stopping = std::get_if<State::Stopping>(&state.value);
        if (!stopping)
            refuse(state, event);
        return State::Completed { RecordingResult(stopping->session, finished->document) };
    }
    if (const auto* failed = std::get_if<Event::Failed>(&event.value)) {
        // Accepted everywhere; the failure keeps whatever source the state knew.
        return State::Failed { RecordingFailure(state.activeSource(), failed->message,
                                                failed->recoverySuggestion) };
    }
    if (std::holds_alternative<Event::PermissionGranted>(event.value)) {
        const auto* requesting = std::get_if<State::RequestingPermission>(&state.value);
        if (!requesting)
            refuse(state, event);
        return State::Preparing { requesting->source };
    }
    if (std::holds_alternative<Event::StopRequested>(event.value)) {
        // A stop is refused while permission is pending or the capture prepares; a cancel is
        // accepted there.
        const auto* recording = std::get_if<State::Recording>(&state.value);
        if (!recording)
            refuse(state, event);
        return State::Stopping { recording->session };
    }
    if (std::holds_alternative<Event::CancelRequested>(event.value)) {
        if (!state.isActive())
            refuse(state, event);
        // The active states all hold a source, so the optional is filled here.
        return State::Cancelled { state.activeSource() };
    }
    // reset: only a finished, cancelled or failed recording is cleared.
    if (!state.isActive() && !state.is<State::Idle>())
        return State::Idle {};
    // A reset ends here while the state is idle or active.
    refuse(state, event);
}

} // namespace

RecordingStateMachine::RecordingStateMachine(RecordingState state)
    : m_state(std::move(state))
{
}

// The returned reference is to the stored state, so a later call changes what the caller sees
// through it.
const RecordingState& RecordingStateMachine::handle(const RecordingEvent& event)
{
    m_state = next(m_state, event);
    return m_state;
}

QString RecordingStateMachine::permissionDeniedSuggestion()
{
    return QStringLiteral(
        "Öffne die Systemeinstellungen und erlaube den Zugriff, bevor du es erneut versuchst.");
}

} // namespace belvane
