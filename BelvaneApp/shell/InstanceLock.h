#pragma once

#include <QString>

namespace belvane {

// Makes one running program the owner of a base folder: an exclusive flock on
// "Belvane.lock" inside it, held while the object lives. The kernel drops the
// lock when the process ends in any way, so a crash leaves no stale lock. A
// second holder in this or another process is refused, so it cannot clean up
// the first one's running recording.
class InstanceLock {
public:
    // Throws StartupError: alreadyRunning when another holder has it,
    // lockUnavailable when the lock file cannot be opened or locked.
    explicit InstanceLock(const QString& baseFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    static QString fileName() { return QStringLiteral("Belvane.lock"); }

private:
    int m_descriptor = -1;
};

} // namespace belvane
