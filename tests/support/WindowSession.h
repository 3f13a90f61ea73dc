#pragma once

#include "tests/support/ChildProcess.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace belvane::test {

// The program in a real X session: a shell script runs inside xvfb-run with a
// window manager and drives the program as a user would (xdotool, wmctrl,
// ImageMagick's import), reporting what it saw as "KEY=value" lines.

// The session tools missing from PATH (scripts/install-deps.sh installs them).
QStringList missingSessionTools();

// An empty home for one session under the test home, with the tmp, data,
// cache and config folders the script points the program's XDG paths to.
QString freshSessionHome(const QString& name);

// Where the scripts put their screenshots (under the test home).
QString sessionScreenshotFolder();

// Runs `script` with sh on a 1920x1200 screen after a prelude that names the
// arguments (program, home, file, shots), starts the window manager and
// defines start_program, open_file, click_waveform and await_end.
ChildProcessResult runWindowSession(const char* script, const QString& program, const QString& home, const QString& file,
                                    std::chrono::milliseconds timeout);

// A session on a generated 40 s file in a fresh home named `name`. When the
// tools or the file are missing the result is unfinished and the output says why.
struct FileSession {
    QString home;
    QString file;
    ChildProcessResult result;
    QString output; // the script's standard output
};
FileSession runWindowSessionOnAFile(const char* script, const QString& program, const QString& name);

// The value of the script's line "KEY=value", or "<missing>".
QString sessionValue(const QString& output, const QString& key);

} // namespace belvane::test
