#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <string>

namespace belvane::test {

struct ChildProcessResult {
    bool finished = false; // false: it was killed
    int exitCode = -1;     // -1 unless it exited normally
    QByteArray standardOutput;
    QByteArray standardError;
};

// Runs a program found on PATH and collects its output. Spawned with
// posix_spawn rather than QProcess: QProcess's vfork-like child runs
// ThreadSanitizer's hooks inside the parent's memory and leaves the parent's
// main thread unchecked, so every later lock of that thread goes unseen.
ChildProcessResult runChildProcess(const QString& program, const QStringList& arguments,
                                   std::chrono::milliseconds timeout);

// The same, killing the child with SIGKILL as soon as killWhen answers true
// for its standard output so far; what it wrote before it died is collected.
ChildProcessResult runChildProcessUntil(const QString& program, const QStringList& arguments,
                                        const std::function<bool(const QByteArray&)>& killWhen,
                                        std::chrono::milliseconds timeout);

// Runs work in a forked copy of this process, which ends with the code work
// returns (1 when it throws, with the error as its report). What work puts in
// report arrives as the standard output, the child's standard error as the
// standard error. A child still running at the deadline is killed.
ChildProcessResult runForkedChild(const std::function<int(std::string& report)>& work,
                                  std::chrono::milliseconds timeout);

} // namespace belvane::test
