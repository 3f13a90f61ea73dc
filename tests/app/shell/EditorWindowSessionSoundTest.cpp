// The program in a real X session with a window manager: a file opened
// through the open dialog, the selection changed, the edited mark in the
// title, and the window's close answered in the review, after which the
// program ends; and the keyboard on the waveform right after an open, with
// nothing clicked. Screenshots of each step land in the test home.
#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

namespace belvane {
namespace {

using namespace std::chrono_literals;

// Every session runs inside xvfb-run and starts the same way: openbox gives
// the window a polite close (WM_DELETE_WINDOW), xdotool types and clicks like
// a user; the program's window is "$window", its process "$app".
constexpr const char* kSessionStart = R"SH(set -u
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
)SH";

constexpr const char* kSession = R"SH(echo "TITLE_EMPTY=$(xdotool getwindowname "$window")"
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

// Opens the file by keyboard alone and goes on typing: the arrow keys reach
// the waveform only when the window is active with the waveform focused.
constexpr const char* kKeyboardSession = R"SH(xdotool key --clearmodifiers ctrl+o
sleep 1.5
xdotool type --delay 15 "$file"
xdotool key Return
sleep 3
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

struct SessionRun {
    bool finished = false;
    QString output;
};

// Runs a session script under xvfb-run with the program and a 40-second file.
SessionRun runSession(const char* session, const QString& name)
{
    test::AudioFixtureSpec spec;
    spec.seconds = 40.0;
    const QString file = test::audioFixture(spec);
    EXPECT_FALSE(file.isEmpty());
    const QString home = test::scratchDirectory(name);
    for (const char* folder : {"/tmp", "/data", "/cache", "/config"})
        QDir().mkpath(home + QLatin1String(folder));
    const QString shots = QStringLiteral(BELVANE_TEST_HOME) + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    const QString script = home + QStringLiteral("/session.sh");
    QFile scriptFile(script);
    EXPECT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(kSessionStart);
    scriptFile.write(session);
    scriptFile.close();

    const test::ChildProcessResult result = test::runChildProcess(
        QStringLiteral("xvfb-run"),
        {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1200x24"), QStringLiteral("sh"), script,
         QStringLiteral(BELVANE_PROGRAM), home, QFileInfo(file).absoluteFilePath(), shots},
        90s);
    return {result.finished, QString::fromUtf8(result.standardOutput)};
}

void expectSessionTools()
{
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "runs on the private sound server";
    for (const char* tool : {"xvfb-run", "openbox", "wmctrl", "xdotool", "import"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool << " (scripts/install-deps.sh)";
}

QString valueOf(const QString& output, const QString& key)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<missing>");
}

TEST(EditorWindowSessionTest, OpenChangeCloseAndDiscardEndsTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(expectSessionTools());
    const SessionRun run = runSession(kSession, QStringLiteral("window-session"));
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    const QString& output = run.output;
    SCOPED_TRACE(output.toStdString());
    EXPECT_EQ(valueOf(output, QStringLiteral("TITLE_EMPTY")), QStringLiteral("Belvane"));
    EXPECT_EQ(valueOf(output, QStringLiteral("TITLE_CHANGED")), QStringLiteral("Belvane*")) << "the edited mark";
    EXPECT_EQ(valueOf(output, QStringLiteral("QUESTION")), QStringLiteral("Belvane")) << "the review's question is up";
    EXPECT_FALSE(output.contains(QStringLiteral("STILLRUNNING"))) << "discarding ends the program";
    EXPECT_EQ(valueOf(output, QStringLiteral("EXIT")), QStringLiteral("0"));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(BELVANE_TEST_HOME) + QStringLiteral("/screenshots/session-3-review.png")));
}

TEST(EditorWindowSessionTest, AfterAnOpenTheArrowKeysMoveTheSelectionWithNothingClicked)
{
    ASSERT_NO_FATAL_FAILURE(expectSessionTools());
    const SessionRun run = runSession(kKeyboardSession, QStringLiteral("window-keyboard"));
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    SCOPED_TRACE(run.output.toStdString());
    EXPECT_EQ(valueOf(run.output, QStringLiteral("ACTIVE")), QStringLiteral("yes")) << "the window is active again";
    EXPECT_EQ(valueOf(run.output, QStringLiteral("TITLE_CHANGED")), QStringLiteral("Belvane*"))
        << "the arrow keys reached the waveform";
    EXPECT_EQ(valueOf(run.output, QStringLiteral("DONE")), QStringLiteral("1"));
}

} // namespace
} // namespace belvane
