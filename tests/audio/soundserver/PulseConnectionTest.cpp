/*
 * Covers two ways in which PulseConnection::connect fails without a sound server: nothing at the
 * address, and a socket that never speaks. Each has to end in a PulseError whose code tells the
 * two apart.
 */
#include "BelvaneAudio/soundserver/PulseConnection.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace belvane::audio {
namespace {

using namespace std::chrono_literals;

PulseConnection::Options optionsFor(const std::string& server)
{
    PulseConnection::Options options;
    options.server = server;
    return options;
}

TEST(PulseConnection, NoServerAtTheAddressIsRefused)
{
    QTemporaryDir folder;
    PulseConnection connection(optionsFor("unix:" + folder.filePath(QStringLiteral("none")).toStdString()));
    try {
        connection.connect(5s);
        FAIL() << "connected to nothing";
    } catch (const PulseError& error) {
        EXPECT_EQ(error.code(), PA_ERR_CONNECTIONREFUSED);
    }
}

// A socket that takes the connection but never answers: the connect gives up
// at its deadline instead of hanging.
TEST(PulseConnection, SilentServerRunsOutOfTime)
{
    QTemporaryDir folder;
    const std::string path = folder.filePath(QStringLiteral("silent")).toStdString();
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // The kernel completes connections into the backlog by itself, so the client gets connected
    // although accept() is never called. It then waits for a reply that does not come.
    ASSERT_EQ(::listen(listener, 4), 0);

    PulseConnection connection(optionsFor("unix:" + path));
    try {
        // Short, because the test always spends this whole time waiting.
        connection.connect(300ms);
        FAIL() << "connected to a silent socket";
    } catch (const PulseError& error) {
        EXPECT_EQ(error.code(), PA_ERR_TIMEOUT);
    }
    // The object can still be asked after the failed connect: it reports not ready, and a query
    // throws a PulseError rather than returning empty server data.
    PulseConnection::Lock lock(connection);
    EXPECT_FALSE(connection.isReady(lock));
    EXPECT_THROW(connection.serverInfo(lock, 100ms), PulseError);
    ::close(listener);
}

} // namespace
} // namespace belvane::audio
