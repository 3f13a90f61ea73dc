#pragma once

#include <QString>

namespace belvane {

// The folders in which the audio services keep the application's own files:
// recordings, temporary exports and the recovery snapshot. An immutable value,
// freely copied between threads; all paths are absolute and cleaned.
//
// Construction creates the base and its three subfolders (mode 0700, so no
// other user reads the recordings) and puts a CACHEDIR.TAG into the base, which
// tar, borg and restic honour by leaving the folder out of backups. It is not
// put into "Recordings" or "Exports", whose clean-up removes every entry it
// does not know.
class AppDirectories {
public:
    // The user's data folder (XDG data home) + "Belvane". Throws PlatformError.
    static AppDirectories standard();
    // Creates base, "Recordings", "Exports" and "Recovery" in this order; the
    // first failure is thrown as PlatformError and the folders made so far stay.
    explicit AppDirectories(const QString& baseDirectory);

    // The base folder, whatever the caller gave; the data folder + "Belvane" for a normal start.
    const QString& applicationSupport() const { return m_applicationSupport; }
    const QString& recordings() const { return m_recordings; }
    const QString& exports() const { return m_exports; }
    const QString& recovery() const { return m_recovery; }

    // recordings/<prefix>-<UUID>.<pathExtension>; nothing is created or checked.
    QString newRecordingURL(const QString& prefix, const QString& pathExtension) const;
    // exports/export-<UUID>.m4a; nothing is created or checked.
    QString newExportURL() const;

    bool operator==(const AppDirectories&) const = default;

private:
    QString m_applicationSupport;
    QString m_recordings;
    QString m_exports;
    QString m_recovery;
};

// The 36-character upper-case form in which the system names files after a UUID.
QString newUuidText();

} // namespace belvane
