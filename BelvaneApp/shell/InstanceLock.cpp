/*
 * Opens or creates the lock file and takes a non-blocking exclusive flock on it, turning each
 * failure into a StartupError; the destructor closes the descriptor and with it gives up the lock.
 */
#include "BelvaneApp/shell/InstanceLock.h"

#include "BelvaneApp/shell/StartupError.h"
#include "BelvaneAudio/platform/PlatformError.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace belvane {

InstanceLock::InstanceLock(const QString& baseFolder)
{
    const QByteArray path = QFile::encodeName(baseFolder + QLatin1Char('/') + fileName());
    // O_NOFOLLOW refuses a symbolic link in place of the lock file, and O_CLOEXEC keeps programs
    // started by exec from inheriting the descriptor and holding the lock on.
    m_descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (m_descriptor < 0)
        throw StartupError(StartupError::Kind::lockUnavailable, baseFolder, germanErrnoText(errno));
    int result = 0;
    do {
        result = ::flock(m_descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    // Saved before close can overwrite errno. The close is explicit because a constructor that
    // throws does not run its own destructor.
    const int error = errno;
    ::close(m_descriptor);
    if (error == EWOULDBLOCK)
        throw StartupError(StartupError::Kind::alreadyRunning, baseFolder);
    throw StartupError(StartupError::Kind::lockUnavailable, baseFolder, germanErrnoText(error));
}

InstanceLock::~InstanceLock()
{
    ::close(m_descriptor);
}

} // namespace belvane
