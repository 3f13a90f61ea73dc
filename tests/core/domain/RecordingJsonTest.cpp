/*
 * Checks the JSON form of recording sessions, failures and states in both directions: exact bytes
 * for what is written, equality for what is read back, and error kinds for text that must be
 * refused. Helpers build values with fixed ids, paths and times, so the expected bytes stay
 * constant. A state is written as an object with one key, its case name, whose value is an object
 * holding the data of that case.
 */
#include "BelvaneCore/domain/RecordingState.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace belvane {
namespace {

using State = RecordingState;

QDateTime at(int seconds)
{
    return QDateTime::fromSecsSinceEpoch(1'700'000'000 + seconds, QTimeZone::utc());
}

RecordingSession systemSession()
{
    return RecordingSession(QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")),
                            AudioSource::systemAudio(), at(0), 900.0);
}

AudioDocument recording()
{
    return AudioDocument(QUuid::fromString(QStringLiteral("0a1b2c3d-0000-4000-8000-000000000001")),
                         QUrl::fromLocalFile(QStringLiteral("/data/Recordings/system-1.caf")),
                         QStringLiteral("Systemaudio 1"), 12.5, 48000.0, 2, true, at(20));
}

// If the text decodes after all, ADD_FAILURE marks the test as failed but lets it run on. The
// dataCorrupted error returned then is a kind no caller here expects, so their comparisons fail as
// well.
json::DecodingError decodingError(const QByteArray& text)
{
    try {
        json::decode<State>(text);
    } catch (const json::DecodingError& error) {
        return error;
    }
    ADD_FAILURE() << "decoded: " << text.toStdString();
    return json::DecodingError(json::DecodingError::Kind::dataCorrupted, {});
}

TEST(RecordingJsonTest, SessionIsAnObjectOfItsFourFields)
{
    // Keys come out in alphabetical order, the id in upper case without braces although it was
    // given in lower case, and 900.0 without a fraction.
    EXPECT_EQ(json::encode(systemSession()),
              QByteArray(R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","maximumDuration":900,)"
                         R"("source":{"systemAudio":{}},"startedAt":"2023-11-14T22:13:20Z"})"));
}

TEST(RecordingJsonTest, EveryStateReadsBackAsWritten)
{
    const AudioSource file = AudioSource::file(QUrl::fromLocalFile(QStringLiteral("/music/a b.mp3")));
    const State states[] = {
        State::Idle {},
        State::RequestingPermission { file },
        State::Preparing { AudioSource::systemAudio() },
        State::Recording { systemSession() },
        State::Stopping { systemSession() },
        State::Completed { RecordingResult(systemSession(), recording()) },
        State::Cancelled { std::nullopt },
        State::Cancelled { file },
        State::Failed { RecordingFailure(std::nullopt, QStringLiteral("kaputt"), std::nullopt) },
        State::Failed { RecordingFailure(file, QStringLiteral("kaputt"), QStringLiteral("nochmal")) },
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.displayText().toStdString());
        const QByteArray text = json::encode(state);
        // The key is checked apart from the round trip, which would still succeed if writer and
        // reader agreed on a wrong name.
        EXPECT_TRUE(text.startsWith("{\"" + state.caseName().toUtf8() + "\":{")) << text.toStdString();
        EXPECT_EQ(json::decode<State>(text), state);
    }
}

TEST(RecordingJsonTest, CasesWithoutValueHoldAnEmptyObject)
{
    EXPECT_EQ(json::encode(State(State::Idle {})), QByteArray(R"({"idle":{}})"));
    EXPECT_EQ(json::encode(State(State::Cancelled { std::nullopt })), QByteArray(R"({"cancelled":{}})"));
    // The writer leaves out an absent value, but the reader must also take an explicit null for
    // it.
    EXPECT_EQ(json::decode<State>(R"({"cancelled":{"_0":null}})"), State(State::Cancelled { std::nullopt }));
}

TEST(RecordingJsonTest, FailureLeavesOutAbsentFieldsAndReadsNullAsAbsent)
{
    const RecordingFailure bare(std::nullopt, QStringLiteral("kaputt"), std::nullopt);
    EXPECT_EQ(json::encode(bare), QByteArray(R"({"message":"kaputt"})"));
    EXPECT_EQ(json::decode<RecordingFailure>(R"({"message":"kaputt","recoverySuggestion":null,"source":null})"),
              bare);
    EXPECT_THROW(json::decode<RecordingFailure>(R"({"recoverySuggestion":"x"})"), json::DecodingError);
}

TEST(RecordingJsonTest, StateObjectsWithOtherThanOneCaseKeyAreRefused)
{
    // The last text has exactly one key, yet an unknown one, and gets the same error as no key at
    // all.
    for (const char* text : { R"({"idle":{},"failed":{}})", R"({})", R"({"paused":{}})" }) {
        SCOPED_TRACE(text);
        const json::DecodingError error = decodingError(text);
        EXPECT_EQ(error.kind(), json::DecodingError::Kind::typeMismatch);
        EXPECT_EQ(error.debugDescription(), QStringLiteral("Invalid number of keys found, expected one."));
    }
    // Here the case key is valid, so the error comes from the missing value inside it.
    EXPECT_EQ(decodingError(R"({"preparing":{}})").kind(), json::DecodingError::Kind::keyNotFound);
}

} // namespace
} // namespace belvane
