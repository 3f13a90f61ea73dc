/*
 * Runs the program in a virtual X display under a shell script built from a shared prelude and the
 * test's own steps. The usual path checks the tools, makes an audio file and an empty home, runs
 * the script, and keeps its output for lookup by key. A setup step that fails ends the session
 * early, with a result that still says unfinished.
 */
#include "tests/support/WindowSession.h"

#include "tests/support/AudioFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace belvane::test {

namespace {

// What every session script starts with: the arguments, the window manager,
// and the steps most of them take.
constexpr const char* kPrelude = R"SH(set -u
program="$1"; home="$2"; file="$3"; shots="$4"
openbox >/dev/null 2>&1 &
for i in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
# The program with the given arguments in the session's own XDG homes; sets app and window.
start_program() {
    env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb TMPDIR="$home/tmp" XDG_DATA_HOME="$home/data" \
        XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" "$program" "$@" &
    app=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid $app --name '^Belvane' | head -n 1)
    [ -n "$window" ] || { echo "NOWINDOW"; kill $app; exit 1; }
}
# Ctrl+O, the file's path and Return, as a user types them; a screenshot of
# the open dialog goes to $1 when given.
open_file() {
    xdotool key --clearmodifiers ctrl+o
    sleep 1.5
    [ $# -eq 0 ] || import -window root "$1"
    xdotool type --delay 15 "$file"
    xdotool key Return
    sleep 3
}
# A click into the waveform, which takes the keyboard.
click_waveform() {
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 300)) $((Y + 260)) click 1
}
# Waits up to $1 tenths of a second for the program to end; says so and kills it otherwise.
await_end() {
    for i in $(seq "$1"); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
    if kill -0 $app 2>/dev/null; then echo "STILLRUNNING"; kill -9 $app; fi
}
)SH";

} // namespace

QStringList missingSessionTools()
{
    QStringList missing;
    for (const char* tool : {"xvfb-run", "openbox", "wmctrl", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    }
    return missing;
}

QString freshSessionHome(const QString& name)
{
    const QString home = scratchDirectory(name);
    // Clears what an earlier session of the same name left, such as settings that would change how
    // the program starts. The mkpath calls below create the home again along with its subfolders.
    QDir(home).removeRecursively();
    for (const char* folder : {"/tmp", "/data", "/cache", "/config"})
        QDir().mkpath(home + QLatin1String(folder));
    return home;
}

QString sessionScreenshotFolder()
{
    return QStringLiteral(BELVANE_TEST_HOME) + QStringLiteral("/screenshots");
}

ChildProcessResult runWindowSession(const char* script, const QString& program, const QString& home, const QString& file,
                                    std::chrono::milliseconds timeout)
{
    const QString shots = sessionScreenshotFolder();
    QDir().mkpath(shots);
    const QString path = home + QStringLiteral("/session.sh");
    QFile scriptFile(path);
    // The prelude goes first so that the script can use its variables and functions. If opening or
    // writing fails, the default result is returned: not finished, exit code -1.
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(kPrelude) < 0 || scriptFile.write(script) < 0)
        return {};
    // Closing flushes the buffered text, so sh reads the complete script.
    scriptFile.close();
    // The option -a lets xvfb-run pick a free display number. The four values after the script's
    // path become $1 to $4 in the order the prelude reads them. The file's path is made absolute
    // because it is typed into the program's dialog, where a relative one would depend on the
    // current folder.
    return runChildProcess(QStringLiteral("xvfb-run"),
                           {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1920x1200x24"),
                            QStringLiteral("sh"), path, program, home, QFileInfo(file).absoluteFilePath(), shots},
                           timeout);
}

FileSession runWindowSessionOnAFile(const char* script, const QString& program, const QString& name)
{
    FileSession session;
    const QStringList missing = missingSessionTools();
    if (!missing.isEmpty()) {
        // The result keeps its defaults here, so a caller sees an unfinished session and finds the
        // reason in the output.
        session.output = QStringLiteral("missing (scripts/install-deps.sh): ") + missing.join(QLatin1Char(' '));
        return session;
    }
    AudioFixtureSpec spec;
    spec.seconds = 40.0;
    session.file = audioFixture(spec);
    if (session.file.isEmpty()) {
        session.output = QStringLiteral("the audio fixture could not be made");
        return session;
    }
    session.home = freshSessionHome(name);
    session.result = runWindowSession(script, program, session.home, session.file, std::chrono::seconds(90));
    session.output = QString::fromUtf8(session.result.standardOutput);
    return session;
}

QString sessionValue(const QString& output, const QString& key)
{
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        // Including the equals sign keeps the key "pos" from matching "position=3". The first
        // matching line wins, and the value runs to the line's end: "pos=1=2" gives "1=2".
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    }
    // Differs from an empty text, which is what a line "KEY=" with nothing after it gives.
    return QStringLiteral("<missing>");
}

} // namespace belvane::test
