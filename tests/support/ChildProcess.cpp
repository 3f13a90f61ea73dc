/*
 * Runs a program or a forked function as a child process and gathers its output, its error text
 * and its exit code under a time limit. Both ways of starting end in awaitChild, which closes the
 * parent's write ends, lets collect read until both pipes close or the deadline passes, kills the
 * child if needed and reaps it. Failure to create a pipe or start the child throws; a timeout is
 * reported in the result instead.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <string>
#include <functional>
#include <utility>
#include <vector>

extern char** environ;

namespace belvane::test {

namespace {

// Owns both ends of a pipe. -1 marks a closed end, so closing twice is harmless and the destructor
// closes only what is left.
struct Pipe {
    int read = -1;
    int write = -1;

    Pipe()
    {
        std::array<int, 2> ends{};
        // Close-on-exec keeps these descriptors out of programs started by other threads at the
        // same time; a stray copy of a write end would hold back the end of file.
        if (pipe2(ends.data(), O_CLOEXEC) != 0)
            throw std::runtime_error("pipe2 failed");
        read = ends[0];
        write = ends[1];
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void closeRead()
    {
        if (read >= 0)
            ::close(std::exchange(read, -1));
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(std::exchange(write, -1));
    }
};

struct SpawnActions {
    posix_spawn_file_actions_t actions{};
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
};

// Reads both pipes until both ends close or the deadline passes; onOutput
// sees the standard output after every read of it.
bool collect(Pipe& out, Pipe& err, ChildProcessResult& result, std::chrono::steady_clock::time_point deadline,
             const std::function<void(const QByteArray&)>& onOutput)
{
    std::array<char, 4096> chunk{};
    // Both pipes are read in one loop: a child blocked on a full error pipe would never finish its
    // standard output.
    while (out.read >= 0 || err.read >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // poll ignores an entry with a negative descriptor, so a pipe already closed just drops
        // out.
        std::array<pollfd, 2> fds{pollfd{out.read, POLLIN, 0}, pollfd{err.read, POLLIN, 0}};
        // When a signal interrupts poll, revents is still 0 for both entries; the loop below skips
        // them and the remaining time is worked out again.
        if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            // A hang-up sets revents without POLLIN too, and the read then returns 0, which closes
            // the pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            Pipe& pipe = i == 0 ? out : err;
            const ssize_t n = ::read(pipe.read, chunk.data(), chunk.size());
            if (n > 0 && i == 0) {
                result.standardOutput.append(chunk.data(), n);
                onOutput(result.standardOutput);
            } else if (n > 0) {
                result.standardError.append(chunk.data(), n);
            }
            if (n == 0 || (n < 0 && errno != EINTR))
                pipe.closeRead();
        }
    }
    return true;
}

ChildProcessResult awaitChild(pid_t pid, Pipe& out, Pipe& err, const std::function<bool(const QByteArray&)>& killWhen,
                              std::chrono::milliseconds timeout)
{
    // While the parent holds a write end itself, its reads never reach end of file.
    out.closeWrite();
    err.closeWrite();
    ChildProcessResult result;
    bool killed = false;
    // killWhen gets the whole output so far, not just the latest piece, and is not asked again
    // after the kill. Reading goes on until the pipes close, so what the child wrote before it
    // died is kept.
    const auto onOutput = [&](const QByteArray& output) {
        if (!killed && killWhen && killWhen(output)) {
            kill(pid, SIGKILL);
            killed = true;
        }
    };
    result.finished = collect(out, err, result, std::chrono::steady_clock::now() + timeout, onOutput) && !killed;
    // After a timeout the child may still be running, and waitpid would block until it ends.
    if (!result.finished && !killed)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code, so exitCode keeps its initial value.
    if (result.finished && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace

ChildProcessResult runChildProcess(const QString& program, const QStringList& arguments,
                                   std::chrono::milliseconds timeout)
{
    return runChildProcessUntil(program, arguments, {}, timeout);
}

ChildProcessResult runChildProcessUntil(const QString& program, const QStringList& arguments,
                                        const std::function<bool(const QByteArray&)>& killWhen,
                                        std::chrono::milliseconds timeout)
{
    std::vector<std::string> texts{program.toStdString()};
    for (const QString& argument : arguments)
        texts.push_back(argument.toStdString());
    // The pointers refer into texts, which must be complete first: growing the vector would move
    // the strings.
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    Pipe out;
    Pipe err;
    SpawnActions actions;
    // The copies made by dup2 do not inherit close-on-exec, so they stay open in the new program.
    posix_spawn_file_actions_adddup2(&actions.actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions.actions, err.write, STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions.actions, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + texts.front());
    return awaitChild(pid, out, err, killWhen, timeout);
}

// Runs work in a forked copy of this process; its report arrives as standardOutput and its return
// value as exitCode.
ChildProcessResult runForkedChild(const std::function<int(std::string& report)>& work, std::chrono::milliseconds timeout)
{
    Pipe out;
    Pipe err;
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        out.closeRead();
        err.closeRead();
        ::dup2(err.write, STDERR_FILENO);
        std::string report;
        // Stays 1 when work throws, and the report then holds the exception's text.
        int code = 1;
        try {
            code = work(report);
        } catch (const std::exception& error) {
            report = error.what();
        } catch (...) {
            report = "unknown exception";
        }
        // A write may take only part of a long report, so the loop goes on from what was sent.
        for (std::size_t sent = 0; sent < report.size();) {
            const ssize_t n = ::write(out.write, report.data() + sent, report.size() - sent);
            if (n <= 0 && errno != EINTR)
                break;
            sent += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        // No exit handlers: they belong to the parent's objects.
        _exit(code);
    }
    return awaitChild(pid, out, err, {}, timeout);
}

} // namespace belvane::test
