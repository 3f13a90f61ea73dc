/*
 * Defines the error that the recording state machine throws, held as a variant of two cases. A
 * catcher can inspect the case through errorCase() or show the text from description().
 */
#pragma once

#include "BelvaneCore/domain/BelvaneError.h"

#include <QString>

#include <variant>

namespace belvane {

// Why the recording state machine refused an event.
class RecordingTransitionError : public BelvaneError {
public:
    // Keeps display texts instead of the state and event, so two refusals that read the same
    // compare equal.
    struct InvalidTransition {
        QString state;
        QString event;
        bool operator==(const InvalidTransition&) const = default;
    };
    struct SourceMismatch {
        bool operator==(const SourceMismatch&) const = default;
    };
    using Case = std::variant<InvalidTransition, SourceMismatch>;

    explicit RecordingTransitionError(Case c);
    static RecordingTransitionError invalidTransition(QString state, QString event);
    static RecordingTransitionError sourceMismatch();

    const Case& errorCase() const { return m_case; }
    QString description() const override;

    // Compares the case alone; nothing from the base class takes part.
    bool operator==(const RecordingTransitionError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

} // namespace belvane
