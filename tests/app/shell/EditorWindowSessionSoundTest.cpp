// The program in a real X session with a window manager: a file opened
// through the open dialog, the selection changed, the edited mark in the
// title, and the window's close answered in the review, after which the
// program ends; and the keyboard on the waveform right after an open, with
// nothing clicked. Screenshots of each step land in the test home.
#include "tests/support/WindowSession.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;

// Runs inside xvfb-run: openbox gives the window a polite close
// (WM_DELETE_WINDOW), xdotool types and clicks like a user.
constexpr const char* kSession = R"SH(
start_program --ui-testing
sleep 1.5
xdotool windowactivate --sync "$window"
echo "TITLE_EMPTY=$(xdotool getwindowname "$window")"
open_file "$shots/session-1-open-dialog.png"
click_waveform
sleep 0.3
xdotool key Right Right Right
sleep 1
echo "TITLE_CHANGED=$(xdotool getwindowname "$window")"
import -window root "$shots/session-2-changed.png"
wmctrl -i -c "$window"
sleep 1.5
import -window root "$shots/session-3-review.png"
echo "QUESTION=$(xdotool getactivewindow getwindowname)"
xdotool key Tab space
await_end 100
wait $app
echo "EXIT=$?"
)SH";

// Opens the file by keyboard alone and goes on typing: the arrow keys reach
// the waveform only when the window is active with the waveform focused.
constexpr const char* kKeyboardSession = R"SH(
start_program --ui-testing
sleep 1.5
xdotool windowactivate --sync "$window"
open_file
[ "$(xdotool getactivewindow)" = "$window" ] && echo "ACTIVE=yes" || echo "ACTIVE=no"
import -window root "$shots/keyboard-1-opened.png"
xdotool key Right Right Right
sleep 1
echo "TITLE_CHANGED=$(xdotool getwindowname "$window")"
for size in 760x540 1080x720 1600x1000; do
    xdotool windowsize --sync "$window" "${size%x*}" "${size#*x}" 2>/dev/null
    sleep 1
    import -window root "$shots/keyboard-2-window-$size.png"
done
kill -KILL $app
wait $app 2>/dev/null
echo "DONE=1"
)SH";

TEST(EditorWindowSessionTest, OpenChangeCloseAndDiscardEndsTheProgram)
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    const test::FileSession session =
        test::runWindowSessionOnAFile(kSession, QStringLiteral(BELVANE_PROGRAM), QStringLiteral("window-session"));
    ASSERT_TRUE(session.result.finished) << session.output.toStdString();
    const QString& output = session.output;
    SCOPED_TRACE(output.toStdString());
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("TITLE_EMPTY")), QStringLiteral("Belvane"));
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("TITLE_CHANGED")), QStringLiteral("Belvane*")) << "the edited mark";
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("QUESTION")), QStringLiteral("Belvane")) << "the review's question is up";
    EXPECT_FALSE(output.contains(QStringLiteral("STILLRUNNING"))) << "discarding ends the program";
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("EXIT")), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(test::sessionScreenshotFolder() + QStringLiteral("/session-3-review.png")));
}

TEST(EditorWindowSessionTest, AfterAnOpenTheArrowKeysMoveTheSelectionWithNothingClicked)
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    const test::FileSession session =
        test::runWindowSessionOnAFile(kKeyboardSession, QStringLiteral(BELVANE_PROGRAM), QStringLiteral("window-keyboard"));
    ASSERT_TRUE(session.result.finished) << session.output.toStdString();
    const QString& output = session.output;
    SCOPED_TRACE(output.toStdString());
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("ACTIVE")), QStringLiteral("yes")) << "the window is active again";
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("TITLE_CHANGED")), QStringLiteral("Belvane*"))
        << "the arrow keys reached the waveform";
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("DONE")), QStringLiteral("1"));
}

} // namespace
} // namespace belvane
