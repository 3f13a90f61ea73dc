/*
 * Starts the benchmarked program as a child process in an environment of its own and ends it
 * again. The strings from programEnvironment go to spawnProgram, and the pid it returns goes to
 * stopProgram, which also reaps the child. Nothing is kept between the calls, so the caller holds
 * the pid.
 */
#include "bench/support/ProgramProcess.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <utility>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace belvane::bench {

std::vector<std::string> programEnvironment(const QString& display, const QString& folder)
{
    const std::vector<std::pair<QString, QString>> own {
        {QStringLiteral("DISPLAY"), display},
        {QStringLiteral("HOME"), folder + QStringLiteral("/home")},
        {QStringLiteral("TMPDIR"), folder + QStringLiteral("/tmp")},
        {QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config")},
        {QStringLiteral("XDG_DATA_HOME"), folder + QStringLiteral("/data")},
        {QStringLiteral("XDG_CACHE_HOME"), folder + QStringLiteral("/cache")},
        {QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/runtime")},
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const QString line = QString::fromLocal8Bit(*entry);
        const QString name = line.section(QLatin1Char('='), 0, 0);
        // An inherited variable that is set again below is left out here, or its name would stand
        // in the list twice.
        const bool replaced = std::any_of(own.begin(), own.end(), [&](const auto& pair) { return pair.first == name; });
        if (!replaced && name != QLatin1String("QT_QPA_PLATFORM") && name != QLatin1String("WAYLAND_DISPLAY"))
            environment.emplace_back(*entry);
    }
    for (const auto& [name, value] : own) {
        QDir().mkpath(value);
        environment.push_back((name + QLatin1Char('=') + value).toStdString());
    }
    // The XDG base directory rules ask for a runtime folder that its owner alone can use, mode
    // 0700.
    QFile::setPermissions(folder + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return environment;
}

pid_t spawnProgram(const std::string& program, std::vector<std::string> environment)
{
    // The pointers reach into the strings of `environment`, which must stay unchanged until the
    // spawn returns.
    std::vector<char*> envp;
    for (std::string& line : environment)
        envp.push_back(line.data());
    envp.push_back(nullptr);
    std::string path = program;
    std::string flag = "--ui-testing";
    char* argv[] = {path.data(), flag.data(), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

// Needs the pid of a running child: kill reads -1, the result of a failed spawn, as every process
// it may signal.
void stopProgram(pid_t pid)
{
    using Clock = std::chrono::steady_clock;
    ::kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(2000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace belvane::bench
