/*
 * Runs OutputPickerService against a live sound server, with the test playing the user.
 * HeldChooser stores each question's outputs and answer callback, and the test calls that callback
 * when it wants to, or stops the waiting task instead. RunningTask keeps a choice pending
 * meanwhile, and waitUntil() waits for the question to appear and for the choice to end.
 */
#include "BelvaneAudio/capture/OutputPickerService.h"

#include "BelvaneAudio/capture/CaptureError.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "tests/support/audio/SoundServer.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

namespace belvane::test {
namespace {

using Answer = OutputPickerService::Answer;

// A chooser that keeps the question for the test to answer.
struct HeldChooser {
    // Holds the latest question only, whereas answers grows by one per question, so answers[1]
    // belongs to the second question.
    std::vector<SystemAudioTarget> outputs;
    std::vector<Answer> answers;
    int dismissals = 0;

    OutputPickerService::Chooser chooser()
    {
        OutputPickerService::Chooser result;
        // Both callbacks capture this, so the HeldChooser must outlive the picker; the tests
        // declare it first for that reason.
        result.present = [this](std::vector<SystemAudioTarget> offered, Answer answer) {
            outputs = std::move(offered);
            answers.push_back(std::move(answer));
        };
        result.dismiss = [this] { ++dismissals; };
        return result;
    }
};

// The output every default choice must lead to, with the description the server gives for it.
SystemAudioTarget testSinkTarget()
{
    const QString sink = QString::fromStdString(testSinkName());
    return SystemAudioTarget{sink, sink + QStringLiteral(".monitor"), QStringLiteral("BelvaneTestSink")};
}

TEST(OutputPickerOnServer, TheDefaultChooserTakesTheDefaultOutput)
{
    OutputPickerService picker(OutputPickerService::defaultOutputChooser());
    EXPECT_EQ(runTask(picker.chooseOutput({})), testSinkTarget());
}

// The default output comes first, to be preselected; the user's choice is returned.
TEST(OutputPickerOnServer, OffersEveryOutputWithTheDefaultFirst)
{
    const QString module = pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                  QStringLiteral("sink_name=belvane_picker_extra"),
                                  QStringLiteral("sink_properties=device.description=Zweitausgang")});
    HeldChooser held;
    OutputPickerService picker(held.chooser());
    RunningTask<SystemAudioTarget> choice(picker.chooseOutput({}));
    ASSERT_TRUE(waitUntil([&] { return held.answers.size() == 1; }));
    // Unloaded before the checks, so a failed one does not leave the extra output behind for later
    // tests. The offered list has already been stored and does not change.
    pactl({QStringLiteral("unload-module"), module});
    ASSERT_EQ(held.outputs.size(), 2U);
    EXPECT_EQ(held.outputs[0], testSinkTarget());
    const SystemAudioTarget extra{QStringLiteral("belvane_picker_extra"), QStringLiteral("belvane_picker_extra.monitor"),
                                  QStringLiteral("Zweitausgang")};
    EXPECT_EQ(held.outputs[1], extra);
    // The output is gone by now, yet the choice still returns the answer as given.
    held.answers[0](extra);
    ASSERT_TRUE(waitUntil([&] { return choice.done; }));
    EXPECT_EQ(choice.value, extra);
}

// A second choice while one is pending is refused and leaves the first alone;
// the first answer wins, a later one is ignored, and a cancel is a cancellation.
TEST(OutputPickerOnServer, OneChoiceAtATimeAndTheFirstAnswerWins)
{
    HeldChooser held;
    OutputPickerService picker(held.chooser());
    RunningTask<SystemAudioTarget> first(picker.chooseOutput({}));
    // Refused by an exception while the first question is pending.
    EXPECT_THROW(runTask(picker.chooseOutput({})), CaptureError);
    ASSERT_TRUE(waitUntil([&] { return held.answers.size() == 1; }));
    // An empty answer is the user's cancel. The real target sent right after it must be ignored,
    // or the first choice would end with a value instead of a cancellation.
    held.answers[0](std::nullopt);
    held.answers[0](testSinkTarget());
    ASSERT_TRUE(waitUntil([&] { return first.done; }));
    EXPECT_TRUE(isCancellation(first.error));

    RunningTask<SystemAudioTarget> again(picker.chooseOutput({}));
    ASSERT_TRUE(waitUntil([&] { return held.answers.size() == 2; }));
    held.answers[1](testSinkTarget());
    ASSERT_TRUE(waitUntil([&] { return again.done; }));
    EXPECT_EQ(again.value, testSinkTarget());
    // Both questions were closed by an answer, so the picker had no reason to dismiss the chooser.
    EXPECT_EQ(held.dismissals, 0);
}

// Stopping the waiting task closes the question and ends with a cancellation;
// the picker then takes a new choice.
TEST(OutputPickerOnServer, AStoppedWaitDismissesTheChooser)
{
    HeldChooser held;
    OutputPickerService picker(held.chooser());
    std::stop_source stop;
    RunningTask<SystemAudioTarget> choice(picker.chooseOutput(stop.get_token()));
    // The question must be open before the stop, or there would be nothing to dismiss.
    ASSERT_TRUE(waitUntil([&] { return held.answers.size() == 1; }));
    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return choice.done; }));
    EXPECT_TRUE(isCancellation(choice.error));
    EXPECT_EQ(held.dismissals, 1);
    // A late answer to the dismissed question must not count for the next choice, which waits for
    // its own callback in answers[1].
    held.answers[0](testSinkTarget());

    RunningTask<SystemAudioTarget> again(picker.chooseOutput({}));
    ASSERT_TRUE(waitUntil([&] { return held.answers.size() == 2; }));
    held.answers[1](testSinkTarget());
    ASSERT_TRUE(waitUntil([&] { return again.done; }));
    EXPECT_EQ(again.value, testSinkTarget());
}

} // namespace
} // namespace belvane::test
