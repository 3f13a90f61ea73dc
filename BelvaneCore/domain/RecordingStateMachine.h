#pragma once

#include "BelvaneCore/domain/RecordingEvent.h"
#include "BelvaneCore/domain/RecordingState.h"

#include <QString>

namespace belvane {

// Decides which recording state may follow which. A refused event throws
// RecordingTransitionError and leaves the state exactly as it was.
class RecordingStateMachine {
public:
    explicit RecordingStateMachine(RecordingState state);

    const RecordingState& state() const { return m_state; }
    // Applies the event and returns the new state, or throws RecordingTransitionError.
    const RecordingState& handle(const RecordingEvent& event);

    // The recovery suggestion written into a failure after a refused permission.
    static QString permissionDeniedSuggestion();

private:
    RecordingState m_state;
};

} // namespace belvane
