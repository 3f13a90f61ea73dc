/*
 * Asks the session bus to select a local file and opens its folder instead when the bus is down or
 * the call ends in an error. The caller learns no outcome.
 */
#include "BelvaneApp/viewmodel/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QStringList>

namespace belvane {

FileRevealer::~FileRevealer() = default;

namespace {

// absolutePath() drops the file name, so /music/take.wav opens /music.
void openContainingFolder(const QUrl& file)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath()));
}

// The call is asynchronous so that a slow or missing file manager never holds
// the window; its error answer (no such service) opens the folder instead.
class DesktopFileRevealer final : public QObject, public FileRevealer {
public:
    void reveal(const QUrl& file) override
    {
        if (!file.isLocalFile())
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openContainingFolder(file);
            return;
        }
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusMessage call
            = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
        // ShowItems expects URIs, so the path is sent encoded: "a b.wav" travels as "a%20b.wav".
        call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
        // As a child of this object the watcher dies with it, and the fallback is then dropped
        // too. No answer within 5000 ms counts as an error.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this, [file](QDBusPendingCallWatcher* finished) {
            if (finished->isError())
                openContainingFolder(file);
            // Deferred, because the watcher is still emitting its signal here.
            finished->deleteLater();
        });
    }
};

} // namespace

std::shared_ptr<FileRevealer> makeDesktopFileRevealer()
{
    return std::make_shared<DesktopFileRevealer>();
}

} // namespace belvane
