// The program in a real X session with a window manager: a file opened
// through the open dialog, the selection changed, the edited mark in the
// title, and the window's close answered in the review, after which the
// program ends. Screenshots of each step land in the test home.
#include "tests/support/AudioFixtures.h"
#include "tests/support/WindowSession.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;

// Runs inside xvfb-run: openbox gives the window a polite close
// (WM_DELETE_WINDOW), xdotool types and clicks like a user.
constexpr const char* kSession = R"SH(set -u
program="$1"; home="$2"; file="$3"; shots="$4"
openbox >/dev/null 2>&1 &
for i in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb TMPDIR="$home/tmp" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" "$program" --ui-testing &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Belvane' | head -n 1)
[ -n "$window" ] || { echo "NOWINDOW"; kill $app; exit 1; }
sleep 1.5
xdotool windowactivate --sync "$window"
echo "TITLE_EMPTY=$(xdotool getwindowname "$window")"
xdotool key --clearmodifiers ctrl+o
sleep 1.5
import -window root "$shots/session-1-open-dialog.png"
xdotool type --delay 15 "$file"
xdotool key Return
sleep 3
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove $((X + 300)) $((Y + 260)) click 1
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
for i in $(seq 100); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
if kill -0 $app 2>/dev/null; then echo "STILLRUNNING"; kill $app; fi
wait $app
echo "EXIT=$?"
)SH";

TEST(EditorWindowSessionTest, OpenChangeCloseAndDiscardEndsTheProgram)
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    ASSERT_TRUE(test::missingSessionTools().isEmpty())
        << test::missingSessionTools().join(QLatin1Char(' ')).toStdString() << " (scripts/install-deps.sh)";
    test::AudioFixtureSpec spec;
    spec.seconds = 40.0;
    const QString file = test::audioFixture(spec);
    ASSERT_FALSE(file.isEmpty());

    const QString home = test::freshSessionHome(QStringLiteral("window-session"));
    const test::ChildProcessResult result =
        test::runWindowSession(kSession, QStringLiteral(BELVANE_PROGRAM), home, file, 90s);
    ASSERT_TRUE(result.finished) << result.standardOutput.toStdString();
    const QString output = QString::fromUtf8(result.standardOutput);
    SCOPED_TRACE(output.toStdString());
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("TITLE_EMPTY")), QStringLiteral("Belvane"));
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("TITLE_CHANGED")), QStringLiteral("Belvane*")) << "the edited mark";
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("QUESTION")), QStringLiteral("Belvane")) << "the review's question is up";
    EXPECT_FALSE(output.contains(QStringLiteral("STILLRUNNING"))) << "discarding ends the program";
    EXPECT_EQ(test::sessionValue(output, QStringLiteral("EXIT")), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(test::sessionScreenshotFolder() + QStringLiteral("/session-3-review.png")));
}

} // namespace
} // namespace belvane
