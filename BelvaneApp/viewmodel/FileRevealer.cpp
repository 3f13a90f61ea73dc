#include "BelvaneApp/viewmodel/FileRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStringList>

namespace belvane {

FileRevealer::~FileRevealer() = default;

namespace {

// The call is asynchronous so that a slow or missing file manager never holds
// the window; its error answer (no such service, or the file manager's own
// failure) opens the folder instead.
class DesktopFileRevealer final : public QObject, public FileRevealer {
public:
    void reveal(const QUrl& file, std::function<void()> unshown) override
    {
        if (!file.isLocalFile()) {
            report(unshown);
            return;
        }
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openContainingFolder(file, std::move(unshown));
            return;
        }
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusMessage call
            = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
        call << QStringList{file.toString(QUrl::FullyEncoded)} << QString();
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                         [this, file, unshown = std::move(unshown)](QDBusPendingCallWatcher* finished) {
                             if (finished->isError())
                                 openContainingFolder(file, unshown);
                             finished->deleteLater();
                         });
    }

private:
    static void report(const std::function<void()>& unshown)
    {
        if (unshown)
            unshown();
    }

    // xdg-open waits for the program it starts on some desktops; the process
    // object goes only once xdg-open has ended.
    void openContainingFolder(const QUrl& file, std::function<void()> unshown)
    {
        auto* opener = new QProcess(this);
        opener->setProgram(QStringLiteral("xdg-open"));
        opener->setArguments({QFileInfo(file.toLocalFile()).absolutePath()});
        opener->setStandardOutputFile(QProcess::nullDevice());
        opener->setStandardErrorFile(QProcess::nullDevice());
        QObject::connect(opener, &QProcess::errorOccurred, this, [opener, unshown](QProcess::ProcessError error) {
            // A crash or a failed exit also ends in finished(), which tells.
            if (error != QProcess::FailedToStart)
                return;
            report(unshown);
            opener->deleteLater();
        });
        QObject::connect(opener, &QProcess::finished, this, [opener, unshown](int code, QProcess::ExitStatus status) {
            if (status != QProcess::NormalExit || code != 0)
                report(unshown);
            opener->deleteLater();
        });
        opener->start();
    }
};

} // namespace

std::shared_ptr<FileRevealer> makeDesktopFileRevealer()
{
    return std::make_shared<DesktopFileRevealer>();
}

} // namespace belvane
