/*
 * Lets a test running as root check what file modes do to an unprivileged user. Work runs in a
 * forked child that drops its privileges first, and its findings come back through the child's
 * output and exit code. Files the test prepared must be handed over beforehand, since the child
 * can no longer change their owner. When the process isn't root, work runs in place and handing
 * over does nothing.
 */
#include "tests/support/OrdinaryUser.h"

#include "tests/support/AudioFixtures.h"
#include "tests/support/ChildProcess.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace belvane::test {

namespace {

// The child's exit code when it could not become the ordinary user.
constexpr int kCannotDrop = 77;

bool becomeOrdinaryUser(std::string& why)
{
    // The user id goes last, because without root the process could no longer change its groups.
    // Evaluation stops at the first failing call, so errno still belongs to that call.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kOrdinaryUserId) != 0 || ::setuid(kOrdinaryUserId) != 0) {
        why = std::string("cannot become user ") + std::to_string(kOrdinaryUserId) + ": " + std::strerror(errno);
        return false;
    }
    // Succeeding in becoming root again would mean the drop was not permanent.
    if (::geteuid() != kOrdinaryUserId || ::setuid(0) == 0) {
        why = "still privileged after dropping to user " + std::to_string(kOrdinaryUserId);
        return false;
    }
    return true;
}

std::string owned(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // lchown changes a symbolic link itself, so a link inside the folder does not pass its target
    // to the ordinary user.
    if (::lchown(name.constData(), kOrdinaryUserId, kOrdinaryUserId) != 0)
        return "cannot hand " + path.toStdString() + " to the ordinary user: " + std::strerror(errno);
    return {};
}

} // namespace

OrdinaryUserRun runAsOrdinaryUser(const std::function<std::string()>& work, std::chrono::milliseconds timeout)
{
    if (::geteuid() != 0)
        return {work(), {}};
    const ChildProcessResult child = runForkedChild(
        [&work](std::string& report) {
            // The reason travels in the report, and the exit code tells the parent to return it as
            // cannotRun instead of failure.
            if (!becomeOrdinaryUser(report))
                return kCannotDrop;
            report = work();
            return 0;
        },
        timeout);
    const std::string report = child.standardOutput.toStdString();
    if (!child.finished)
        return {"the ordinary user's child did not end in time; " + child.standardError.toStdString(), {}};
    if (child.exitCode == kCannotDrop)
        return {{}, report};
    if (child.exitCode != 0)
        return {"the ordinary user's child failed (" + std::to_string(child.exitCode) + "): " + report + " "
                    + child.standardError.toStdString(),
                {}};
    return {report, {}};
}

std::string handToOrdinaryUser(const QString& folder)
{
    if (::geteuid() != 0)
        return {};
    // Starts at the parent and stops before the root: for /a/b/c it checks /a/b, then /a. One
    // folder without execute permission for others would block the child.
    for (QFileInfo above(QFileInfo(folder).absolutePath()); !above.isRoot(); above = QFileInfo(above.absolutePath())) {
        struct stat info {};
        if (::stat(QFile::encodeName(above.absoluteFilePath()).constData(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return "the folder " + above.absoluteFilePath().toStdString() + " does not let other users pass";
    }
    // The iterator below yields the folder's entries but not the folder itself.
    if (std::string why = owned(folder); !why.empty())
        return why;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        if (std::string why = owned(entries.next()); !why.empty())
            return why;
    }
    return {};
}

QString unreadableAudioFile(const QString& name, std::string& whyNot)
{
    const QString folder = scratchDirectory(name);
    const QString path = folder + QStringLiteral("/locked.wav");
    if (!QFile::copy(audioFixture({}), path)) {
        whyNot = "the audio fixture could not be copied";
        return {};
    }
    whyNot = handToOrdinaryUser(folder);
    if (!whyNot.empty())
        return {};
    QFile::setPermissions(path, QFile::WriteOwner);
    return path;
}

} // namespace belvane::test
