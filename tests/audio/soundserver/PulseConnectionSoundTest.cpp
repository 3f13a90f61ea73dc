/*
 * Checks PulseConnection against the running test server: what it reports about the server, and
 * how it recovers when its socket goes away. For the second part the server gets an extra listener
 * at a private address, which can be removed and restored while the server itself keeps running.
 * Counters in the ready and lost handlers tell the test when it may look at the connection again.
 */
#include "tests/support/audio/SoundServer.h"

#include "tests/support/RunTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace belvane::test {
namespace {

using namespace std::chrono_literals;
using audio::PulseConnection;

TEST(PulseConnectionOnServer, ServerInfoNamesTheTestDevices)
{
    PulseConnection connection;
    connection.connect(5s);
    PulseConnection::Lock lock(connection);
    const audio::PulseServerInfo info = connection.serverInfo(lock, 5s);
    EXPECT_EQ(info.defaultSinkName, testSinkName());
    EXPECT_EQ(info.defaultSourceName, testMicName());
    EXPECT_FALSE(info.serverVersion.empty());
}

// The server goes away under a connected client and comes back at the same
// address: the connection notices, reconnects by itself and says so.
TEST(PulseConnectionOnServer, ReconnectsWhenTheServerReturns)
{
    QTemporaryDir folder;
    const QString socket = folder.filePath(QStringLiteral("again"));
    // Kept in a variable because the same arguments are used twice: the listener must return at
    // exactly the address the client retries.
    const QStringList load{QStringLiteral("load-module"), QStringLiteral("module-native-protocol-unix"),
                           QStringLiteral("auth-anonymous=1"), QStringLiteral("socket=") + socket};
    QString module = pactl(load);

    PulseConnection::Options options;
    options.server = "unix:" + socket.toStdString();
    options.reconnect = true;
    options.reconnectDelay = 50ms;
    PulseConnection connection(options);
    // Atomic because the handlers may run on a different thread from the test.
    std::atomic<int> readies = 0;
    std::atomic<int> losses = 0;
    // Both handlers are set before connect(), otherwise the first ready would be missed and the
    // counts below would be off by one.
    connection.setReadyHandler([&](pa_context*) { ++readies; });
    connection.setLostHandler([&] { ++losses; });
    connection.connect(5s);
    EXPECT_EQ(readies.load(), 1);

    pactl({QStringLiteral("unload-module"), module});
    ASSERT_TRUE(waitUntil([&] { return losses.load() == 1; }));
    {
        // The block releases the lock before the wait for the second ready; held any longer, it
        // could keep the connection from getting on with its reconnect.
        PulseConnection::Lock lock(connection);
        EXPECT_FALSE(connection.isReady(lock));
    }
    module = pactl(load);
    ASSERT_TRUE(waitUntil([&] { return readies.load() == 2; }));
    PulseConnection::Lock lock(connection);
    EXPECT_TRUE(connection.isReady(lock));
    EXPECT_EQ(connection.serverInfo(lock, 5s).defaultSinkName, testSinkName());
    pactl({QStringLiteral("unload-module"), module});
}

} // namespace
} // namespace belvane::test
