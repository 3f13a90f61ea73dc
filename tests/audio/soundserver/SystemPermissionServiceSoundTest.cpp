/*
 * Checks the permission service's microphone answers against a real sound server, once at the test
 * server's own address and once at an extra TCP listener that turns the client away. For the
 * refusal, the test writes a cookie file, has the server load a listener that demands it, and
 * points the service at that port.
 */
#include "BelvaneAudio/soundserver/SystemPermissionService.h"

#include "tests/support/audio/SoundServer.h"
#include "tests/support/RunTask.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace belvane {
namespace {

using test::runTask;

// A local TCP port that was free a moment ago.
int freePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets bind choose a free one; getsockname then writes the choice
    // back in network byte order, hence ntohs at the end.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no free port");
    ::close(probe);
    return ntohs(address.sin_port);
}

TEST(SystemPermissionServiceOnServer, MicrophoneIsGrantedWhenTheServerTakesARecordStream)
{
    QTemporaryDir folder;
    QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
    SystemPermissionService service(defaults, test::soundServerVariable("PULSE_SERVER"));
    EXPECT_EQ(runTask(service.status(PermissionKind::microphone)), PermissionState::granted);
    EXPECT_EQ(runTask(service.request(PermissionKind::microphone)), PermissionState::granted);
}

// A second listener of the test server that wants a cookie we do not have:
// the server refuses us, which is what a denied microphone is here.
TEST(SystemPermissionServiceOnServer, MicrophoneIsDeniedWhenTheServerRefusesUs)
{
    QTemporaryDir folder;
    QFile cookie(folder.filePath(QStringLiteral("cookie")));
    ASSERT_TRUE(cookie.open(QIODevice::WriteOnly));
    cookie.write(QByteArray(256, '\x5a'));
    // Closing flushes the bytes to the file, which the server must find complete when it loads the
    // module.
    cookie.close();
    const QString port = QString::number(freePort());
    const QString module = test::pactl({QStringLiteral("load-module"), QStringLiteral("module-native-protocol-tcp"),
                                        QStringLiteral("port=") + port, QStringLiteral("listen=127.0.0.1"),
                                        QStringLiteral("auth-anonymous=0"), QStringLiteral("auth-cookie-enabled=1"),
                                        QStringLiteral("auth-cookie=") + cookie.fileName()});

    QSettings defaults(folder.filePath(QStringLiteral("d.ini")), QSettings::IniFormat);
    SystemPermissionService service(defaults, "tcp:127.0.0.1:" + port.toStdString());
    EXPECT_EQ(runTask(service.request(PermissionKind::microphone)), PermissionState::denied);
    EXPECT_EQ(runTask(service.status(PermissionKind::microphone)), PermissionState::denied);
    // System audio does not depend on the server's answer, so it stays pickerMediated even while
    // the microphone is denied.
    EXPECT_EQ(runTask(service.status(PermissionKind::systemAudio)), PermissionState::pickerMediated);
    // A failed EXPECT does not leave the test, so the listener is still removed here.
    test::pactl({QStringLiteral("unload-module"), module});
}

} // namespace
} // namespace belvane
