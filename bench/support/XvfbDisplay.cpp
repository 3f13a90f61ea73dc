/*
 * Runs an Xvfb server for as long as the object lives. The constructor spawns it and blocks until
 * the server has reported a display number through a pipe, and the destructor terminates and reaps
 * it.
 */
#include "bench/support/XvfbDisplay.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace belvane::bench {

namespace {

// The display number Xvfb writes to its -displayfd once it accepts clients.
QString readDisplayNumber(int descriptor)
{
    std::string number;
    pollfd entry {descriptor, POLLIN, 0};
    // Waits up to 10 seconds for each byte. A newline ends the number, so "99\n" becomes ":99";
    // end of file, an error or a timeout ends it as well, and with no digits read the name is
    // empty.
    while (::poll(&entry, 1, 10000) > 0) {
        char c = 0;
        const ssize_t got = ::read(descriptor, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || c == '\n')
            break;
        number.push_back(c);
    }
    return number.empty() ? QString() : QStringLiteral(":") + QString::fromStdString(number);
}

} // namespace

XvfbDisplay::XvfbDisplay()
{
    // The child inherits the write end and gets its number as an argument. The parent closes its
    // own copy after the spawn; otherwise a server that dies early would not produce an end of
    // file.
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    std::string program = "Xvfb";
    std::string descriptor = std::to_string(ends[1]);
    std::string flag = "-displayfd";
    std::string screenFlag = "-screen";
    std::string screen = "0";
    std::string size = "1920x1200x24";
    std::string listenFlag = "-nolisten";
    std::string tcp = "tcp";
    char* argv[] = {program.data(), flag.data(), descriptor.data(), screenFlag.data(), screen.data(), size.data(),
                    listenFlag.data(), tcp.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int failed = ::posix_spawnp(&m_pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) {
        // Marks that there is no child, so the destructor sends no signal.
        m_pid = -1;
        ::close(ends[0]);
        return;
    }
    m_name = readDisplayNumber(ends[0]);
    ::close(ends[0]);
}

XvfbDisplay::~XvfbDisplay()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

} // namespace belvane::bench
