/*
 * Runs the recording state machine through each pairing of eight sample states and nine sample
 * events and compares the outcome with a table of accepted transitions. Sample values, names and
 * table keys are tied together by position only, so a state or event added or moved in one list
 * must be changed in the others too. Further tests cover the source check on a prepared session,
 * the error texts, one complete run on a single machine, and the activity, source and equality of
 * states.
 */
#include "BelvaneCore/domain/RecordingStateMachine.h"
#include "BelvaneCore/domain/RecordingTransitionError.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>

namespace belvane {
namespace {

using State = RecordingState;
using Event = RecordingEvent;

// The machine adds this recovery suggestion itself when permission is denied, because the event
// carries only a message. The text is compared word for word.
const QString kFix = QStringLiteral(
    "Öffne die Systemeinstellungen und erlaube den Zugriff, bevor du es erneut versuchst.");

AudioSource fileSource()
{
    return AudioSource::file(QUrl::fromLocalFile(QStringLiteral("/music/song.mp3")));
}

AudioSource systemSource()
{
    return AudioSource::systemAudio();
}

QDateTime at(int seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, QTimeZone::utc());
}

// Id, start time and limit are the same on each call, so two sessions differ only in their source
// and can be compared after being built separately.
RecordingSession session(AudioSource source)
{
    return RecordingSession(QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")),
                            std::move(source), at(0), 900.0);
}

AudioDocument document()
{
    return AudioDocument(QUuid::fromString(QStringLiteral("{0A1B2C3D-0000-4000-8000-000000000001}")),
                         QUrl::fromLocalFile(QStringLiteral("/data/Recordings/input-1.caf")),
                         QStringLiteral("Aufnahme 1"), 12.5, 48000.0, 1, true, at(20));
}

// Source and message both differ from those the other samples use for a failure. When a failed
// state receives another failure, this shows that the old source stays while the message is
// replaced.
RecordingFailure previousFailure()
{
    return RecordingFailure(systemSource(), QStringLiteral("alt"), std::nullopt);
}

// The eight states, each holding values distinct from those the events bring.
std::array<State, 8> states()
{
    return {
        State::Idle {},
        State::RequestingPermission { fileSource() },
        State::Preparing { fileSource() },
        State::Recording { session(fileSource()) },
        State::Stopping { session(fileSource()) },
        State::Completed { RecordingResult(session(fileSource()), document()) },
        State::Cancelled { fileSource() },
        State::Failed { previousFailure() },
    };
}

// The order must match states() and the first enum in acceptedCells(). These are expected values
// as well as trace labels: caseName() must equal them and displayText() must begin with them.
const std::array<const char*, 8> kStateNames = {
    "idle", "requestingPermission", "preparing", "recording",
    "stopping", "completed", "cancelled", "failed",
};

// The start event brings the system source while most states hold the file source, so a restart
// shows which of the two was taken. The order must match kEventNames and the second enum in
// acceptedCells().
std::array<Event, 9> events()
{
    return {
        Event::StartRequested { systemSource() },
        Event::PermissionDenied { QStringLiteral("verweigert") },
        Event::Prepared { session(fileSource()) },
        Event::Finished { document() },
        Event::Failed { QStringLiteral("kaputt"), QStringLiteral("nochmal") },
        Event::PermissionGranted {},
        Event::StopRequested {},
        Event::CancelRequested {},
        Event::Reset {},
    };
}

const std::array<const char*, 9> kEventNames = {
    "startRequested", "permissionDenied", "prepared", "finished", "failed",
    "permissionGranted", "stopRequested", "cancelRequested", "reset",
};

// Message and suggestion are those of the Failed event in events(); the source has to come from
// the state the machine was in.
State failedWith(std::optional<AudioSource> source)
{
    return State::Failed { RecordingFailure(std::move(source), QStringLiteral("kaputt"),
                                            QStringLiteral("nochmal")) };
}

// The accepted cells, keyed by (state, event); every other cell is refused.
std::map<std::pair<int, int>, State> acceptedCells()
{
    // Unscoped enumerators convert to int, so each one serves directly as the index of its state
    // in states() or its event in events().
    enum { idle, rp, pr, rec, st, done, cancelled, failed };
    enum { start, denied, prepared, finished, fail, granted, stop, cancel, reset };
    // Starting again takes the source from the event and drops the one held by the finished,
    // cancelled or failed state.
    const State toRp = State::RequestingPermission { systemSource() };
    // A failure is accepted in all eight states and keeps the source known so far: none in idle,
    // the file in the next six, and the system source of the earlier failure in failed. Cancelling
    // works from requestingPermission through stopping, resetting only from completed, cancelled
    // and failed.
    return {
        { { idle, start }, toRp },
        { { idle, fail }, failedWith(std::nullopt) },
        { { rp, denied }, State::Failed { RecordingFailure(fileSource(), QStringLiteral("verweigert"), kFix) } },
        { { rp, fail }, failedWith(fileSource()) },
        { { rp, granted }, State::Preparing { fileSource() } },
        { { rp, cancel }, State::Cancelled { fileSource() } },
        { { pr, prepared }, State::Recording { session(fileSource()) } },
        { { pr, fail }, failedWith(fileSource()) },
        { { pr, cancel }, State::Cancelled { fileSource() } },
        { { rec, fail }, failedWith(fileSource()) },
        { { rec, stop }, State::Stopping { session(fileSource()) } },
        { { rec, cancel }, State::Cancelled { fileSource() } },
        { { st, finished }, State::Completed { RecordingResult(session(fileSource()), document()) } },
        { { st, fail }, failedWith(fileSource()) },
        { { st, cancel }, State::Cancelled { fileSource() } },
        { { done, start }, toRp },
        { { done, fail }, failedWith(fileSource()) },
        { { done, reset }, State::Idle {} },
        { { cancelled, start }, toRp },
        { { cancelled, fail }, failedWith(fileSource()) },
        { { cancelled, reset }, State::Idle {} },
        { { failed, start }, toRp },
        { { failed, fail }, failedWith(systemSource()) },
        { { failed, reset }, State::Idle {} },
    };
}

// Of the 8 x 9 = 72 pairs, 24 must be accepted and the other 48 refused with an InvalidTransition
// error that leaves the state unchanged.
TEST(RecordingStateMachineTest, EveryStateAgainstEveryEventFollowsTheTable)
{
    const auto accepted = acceptedCells();
    // A map built from a list silently drops an entry whose key occurs twice. The count exposes
    // such a slip in the table, which would otherwise leave one expectation untested.
    ASSERT_EQ(accepted.size(), 24U);
    const auto allStates = states();
    const auto allEvents = events();
    for (int s = 0; s < 8; ++s) {
        for (int e = 0; e < 9; ++e) {
            SCOPED_TRACE(std::string(kStateNames[s]) + " x " + kEventNames[e]);
            // Each pair gets a new machine, so no earlier transition can influence the result.
            RecordingStateMachine machine(allStates[s]);
            const auto cell = accepted.find({ s, e });
            if (cell != accepted.end()) {
                // The state returned by handle() and the one kept in the machine must agree, hence
                // both checks.
                EXPECT_EQ(machine.handle(allEvents[e]), cell->second);
                EXPECT_EQ(machine.state(), cell->second);
                continue;
            }
            try {
                machine.handle(allEvents[e]);
                ADD_FAILURE() << "the event was accepted";
            } catch (const RecordingTransitionError& error) {
                // get_if gives null when the error holds another case. The ASSERT then leaves the
                // whole test before the pointer is used, so the remaining pairs are not run.
                const auto* invalid = std::get_if<RecordingTransitionError::InvalidTransition>(&error.errorCase());
                ASSERT_NE(invalid, nullptr);
                EXPECT_EQ(invalid->state, allStates[s].displayText());
                EXPECT_EQ(invalid->event, allEvents[e].displayText());
                // Only the beginning is compared because the display text may add values in
                // parentheses, as in "preparing(file(song.mp3))".
                EXPECT_TRUE(invalid->state.startsWith(QLatin1String(kStateNames[s])));
                EXPECT_TRUE(invalid->event.startsWith(QLatin1String(kEventNames[e])));
            }
            // The machine must not have changed anything before it threw.
            EXPECT_EQ(machine.state(), allStates[s]);
        }
    }
}

TEST(RecordingStateMachineTest, PreparedWithAnotherSourceIsAMismatchAndKeepsPreparing)
{
    // The table accepts this pair of state and event, so the refusal depends on the values alone:
    // the machine prepares the file source, but the session belongs to the system source. It is
    // reported as a source mismatch, not as an invalid transition.
    RecordingStateMachine machine(State::Preparing { fileSource() });
    try {
        machine.handle(Event::Prepared { session(systemSource()) });
        ADD_FAILURE() << "the event was accepted";
    } catch (const RecordingTransitionError& error) {
        EXPECT_EQ(error, RecordingTransitionError::sourceMismatch());
        EXPECT_EQ(error.description(), QStringLiteral("Das Aufnahmeergebnis gehört nicht zur aktiven Sitzung."));
    }
    EXPECT_EQ(machine.state(), State(State::Preparing { fileSource() }));
}

TEST(RecordingStateMachineTest, ResetInIdleIsRefusedWithEventFirstInTheText)
{
    RecordingStateMachine machine(State::Idle {});
    try {
        machine.handle(Event::Reset {});
        ADD_FAILURE() << "the event was accepted";
    } catch (const RecordingTransitionError& error) {
        // The factory takes the state first and the event second, while the German sentence names
        // them the other way round. Swapped arguments would still compile, since both are strings.
        EXPECT_EQ(error, RecordingTransitionError::invalidTransition(QStringLiteral("idle"), QStringLiteral("reset")));
        EXPECT_EQ(error.description(),
                  QStringLiteral("Ungültiger Aufnahmeübergang: reset ist im Zustand idle nicht erlaubt."));
    }
}

TEST(RecordingStateMachineTest, RefusalsNameStatesAndEventsWithShortValues)
{
    const AudioInputDevice usb(7, QStringLiteral("USB Mikrofon"), std::nullopt, true, true, false, false, 1, 48000.0);
    // Display texts keep only what identifies a value: "/music/song.mp3" shrinks to "song.mp3", a
    // device to its name, a completed recording to the document's title and a failed state to its
    // message. An absent source leaves no empty parentheses, and an absent suggestion is not
    // mentioned.
    const std::pair<QString, QString> texts[] = {
        { State(State::Preparing { fileSource() }).displayText(), QStringLiteral("preparing(file(song.mp3))") },
        { State(State::Recording { session(AudioSource::inputDevice(usb)) }).displayText(),
          QStringLiteral("recording(inputDevice(USB Mikrofon))") },
        { State(State::Completed { RecordingResult(session(fileSource()), document()) }).displayText(),
          QStringLiteral("completed(Aufnahme 1)") },
        { State(State::Cancelled { std::nullopt }).displayText(), QStringLiteral("cancelled") },
        { State(State::Failed { previousFailure() }).displayText(), QStringLiteral("failed(alt)") },
        { Event(Event::PermissionDenied { QStringLiteral("nein") }).displayText(),
          QStringLiteral("permissionDenied(message: nein)") },
        { Event(Event::Failed { QStringLiteral("kaputt"), std::nullopt }).displayText(),
          QStringLiteral("failed(message: kaputt)") },
        { Event(Event::StartRequested { systemSource() }).displayText(), QStringLiteral("startRequested(systemAudio)") },
    };
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(text, expected);

    // The short text of the state must reach the error description, with its nested parentheses
    // intact.
    RecordingStateMachine machine(State::Preparing { fileSource() });
    try {
        machine.handle(Event::StopRequested {});
        ADD_FAILURE() << "the event was accepted";
    } catch (const RecordingTransitionError& error) {
        EXPECT_EQ(error.description(),
                  QStringLiteral("Ungültiger Aufnahmeübergang: stopRequested ist im Zustand "
                                 "preparing(file(song.mp3)) nicht erlaubt."));
    }
}

TEST(RecordingStateMachineTest, AWholeRecordingRunsFromStartToReset)
{
    // One machine goes from idle through permission, preparing, recording, stopping and completed
    // back to idle. The refused events in between must leave it able to continue, or the next
    // accepted step would throw and fail the test.
    RecordingStateMachine machine(State::Idle {});
    machine.handle(Event::StartRequested { fileSource() });
    EXPECT_THROW(machine.handle(Event::StartRequested { fileSource() }), RecordingTransitionError);
    machine.handle(Event::PermissionGranted {});
    EXPECT_THROW(machine.handle(Event::StopRequested {}), RecordingTransitionError);
    machine.handle(Event::Prepared { session(fileSource()) });
    // A finished document is accepted only while stopping, so it is refused as long as the
    // recording still runs.
    EXPECT_THROW(machine.handle(Event::Finished { document() }), RecordingTransitionError);
    machine.handle(Event::StopRequested {});
    machine.handle(Event::Finished { document() });
    // The result joins the session that came with Prepared and the document that came with
    // Finished, so the machine has to carry the session through stopping.
    EXPECT_EQ(machine.state(), State(State::Completed { RecordingResult(session(fileSource()), document()) }));
    EXPECT_FALSE(machine.state().isActive());
    EXPECT_EQ(machine.state().activeSource(), fileSource());
    machine.handle(Event::Reset {});
    EXPECT_EQ(machine.state(), State(State::Idle {}));
}

TEST(RecordingStateTest, ActivityAndActiveSourceOfEveryState)
{
    struct Row {
        bool active;
        std::optional<AudioSource> source;
    };
    // Rows follow the order of states(). The four states from requestingPermission to stopping are
    // active; the ended ones are not, yet still report the source they dealt with.
    const std::array<Row, 8> rows = { {
        { false, std::nullopt },
        { true, fileSource() },
        { true, fileSource() },
        { true, fileSource() },
        { true, fileSource() },
        { false, fileSource() },
        { false, fileSource() },
        { false, systemSource() },
    } };
    const auto allStates = states();
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(kStateNames[s]);
        EXPECT_EQ(allStates[s].isActive(), rows[s].active);
        EXPECT_EQ(allStates[s].activeSource(), rows[s].source);
        EXPECT_EQ(allStates[s].caseName(), QLatin1String(kStateNames[s]));
    }
    // Cancelled and failed states may lack a source, and must then report none.
    EXPECT_EQ(State(State::Cancelled { std::nullopt }).activeSource(), std::nullopt);
    EXPECT_EQ(State(State::Failed { RecordingFailure(std::nullopt, QStringLiteral("m"), std::nullopt) }).activeSource(),
              std::nullopt);
}

TEST(RecordingStateTest, EqualityComparesCaseAndValues)
{
    EXPECT_EQ(State(State::Cancelled { std::nullopt }), State(State::Cancelled { std::nullopt }));
    EXPECT_NE(State(State::Cancelled { std::nullopt }), State(State::Cancelled { fileSource() }));
    // Both cases hold the same source here, so comparing the values without the case would wrongly
    // find them equal.
    EXPECT_NE(State(State::RequestingPermission { fileSource() }), State(State::Preparing { fileSource() }));
    EXPECT_NE(State(State::RequestingPermission { fileSource() }), State(State::RequestingPermission { systemSource() }));
}

} // namespace
} // namespace belvane
