/*
 * Builds the two kinds of recording transition error and turns them into German messages.
 * invalidTransition() and sourceMismatch() wrap their case in the variant, and description() reads
 * it back to pick the sentence.
 */
#include "BelvaneCore/domain/RecordingTransitionError.h"

#include <utility>

namespace belvane {

RecordingTransitionError::RecordingTransitionError(Case c)
    : m_case(std::move(c))
{
}

RecordingTransitionError RecordingTransitionError::invalidTransition(QString state, QString event)
{
    // Both values are QStrings, so swapping them would still compile and garble the message.
    return RecordingTransitionError(InvalidTransition { std::move(state), std::move(event) });
}

RecordingTransitionError RecordingTransitionError::sourceMismatch()
{
    return RecordingTransitionError(SourceMismatch {});
}

QString RecordingTransitionError::description() const
{
    if (const auto* invalid = std::get_if<InvalidTransition>(&m_case)) {
        // The event stands first in the text although the state is the first value.
        return QStringLiteral("Ungültiger Aufnahmeübergang: ") + invalid->event
            + QStringLiteral(" ist im Zustand ") + invalid->state + QStringLiteral(" nicht erlaubt.");
    }
    return QStringLiteral("Das Aufnahmeergebnis gehört nicht zur aktiven Sitzung.");
}

} // namespace belvane
