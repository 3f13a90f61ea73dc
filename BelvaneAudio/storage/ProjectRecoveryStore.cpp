/*
 * Keeps one project snapshot as JSON in the recovery folder and looks after the recordings and
 * exports left by earlier runs. Each operation packs its work into a closure, hands that to
 * m_executor and awaits the result. The closures own copies of the folder paths and arguments, so
 * the work refers neither to the store nor to the caller's objects. Saving and loading apply the
 * same check to the recording name, so a name that could not be saved is not accepted from the
 * file either.
 */
#include "BelvaneAudio/storage/ProjectRecoveryStore.h"

#include "BelvaneAudio/storage/AppDirectoryError.h"
#include "BelvaneAudio/storage/AtomicDestination.h"
#include "BelvaneAudio/storage/PrivateFiles.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/storage/RecoveredTakes.h"
#include "BelvaneAudio/storage/SafePath.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/json/Json.h"
#include "BelvaneCore/json/JsonError.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <utility>
#include <vector>

namespace belvane {

using audio::writePrivateFileAtomically;

namespace {

const char* const recoveryFileName = "current-project.json";
// A real snapshot is a few kilobytes; anything far larger is not ours to read whole.
constexpr qint64 largestSnapshot = 16 * 1024 * 1024;

QString snapshotPath(const AppDirectories& directories)
{
    const QString path = directories.recovery() + QLatin1Char('/') + QLatin1String(recoveryFileName);
    SafePath::assertDescendant(path, directories.recovery());
    return path;
}

// A recording is named by its plain file name inside "Recordings"; anything
// else could lead the restore or the clean-up elsewhere.
void checkRecordingName(const ProjectSnapshot& snapshot, const AppDirectories& directories)
{
    // A project without a recording is valid and has nothing to check.
    if (!snapshot.temporaryRecordingRelativePath)
        return;
    const QString& name = *snapshot.temporaryRecordingRelativePath;
    // "take.m4a" passes, "a/take.m4a" and ".." do not. A zero character would end the name early
    // in a system call, which would then reach a different file from the one checked.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(QLatin1Char('/'))
        || name.contains(QChar(0)))
        throw AppDirectoryError();
    SafePath::assertDescendant(directories.recordings() + QLatin1Char('/') + name, directories.recordings());
}

// Only ENOENT means absent. Other failures, such as a folder that may not be searched, are thrown
// so that they are not mistaken for "no snapshot". A dangling link counts as present, since lstat
// does not follow it.
bool exists(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    throw PlatformError::fromErrno(errno);
}

// A file that is already gone counts as removed, so clearing twice is no error.
void removeFile(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw PlatformError::fromErrno(errno);
}

QByteArray readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError::fromErrno(errno != 0 ? errno : EIO);
    // The size is tested before reading, so an oversized file is never loaded into memory; exactly
    // 16 MiB is still accepted.
    if (file.size() > largestSnapshot)
        throw json::DecodingError(json::DecodingError::Kind::dataCorrupted,
                                  QStringLiteral("The snapshot is larger than any this program writes."));
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even after an error, so the error has to be asked for
    // separately.
    if (file.error() != QFileDevice::NoError)
        throw PlatformError::fromErrno(EIO);
    return bytes;
}

// The visible entries of a folder, by name, so that what follows a failing
// entry is the same on every run.
std::vector<std::filesystem::path> visibleEntries(const QString& folder)
{
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    // A failure to open or to advance ends the loop and is thrown below, so a partial list is
    // never returned. The list is complete before callers delete anything, which keeps deletion
    // from disturbing the iteration.
    for (std::filesystem::directory_iterator it(QFile::encodeName(folder).toStdString(), error), end;
         !error && it != end; it.increment(error)) {
        if (!it->path().filename().string().starts_with('.'))
            entries.push_back(it->path());
    }
    if (error)
        throw PlatformError::fromErrno(error.value());
    std::sort(entries.begin(), entries.end());
    return entries;
}

QString text(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// The set holds plain file names, not paths. A stop request is noticed between entries; files
// removed up to then stay removed.
void cleanRecordings(const AppDirectories& directories, const QSet<QString>& keeping, std::stop_token stop)
{
    for (const std::filesystem::path& entry : visibleEntries(directories.recordings())) {
        throwIfCancelled(stop);
        SafePath::assertDescendant(text(entry), directories.recordings());
        if (keeping.contains(text(entry.filename())))
            continue;
        std::error_code error;
        // The entry itself is examined, not a link's target: links and subfolders in the
        // recordings folder are left in place.
        const std::filesystem::file_status status = std::filesystem::symlink_status(entry, error);
        if (error)
            throw PlatformError::fromErrno(error.value());
        // remove also returns false when the file has vanished meanwhile; only a set error code is
        // a failure.
        if (status.type() == std::filesystem::file_type::regular && !std::filesystem::remove(entry, error) && error)
            throw PlatformError::fromErrno(error.value());
    }
}

// Unlike recordings, exports have no exceptions: subfolders go with their contents, and a link is
// removed without touching its target.
void cleanExports(const AppDirectories& directories)
{
    for (const std::filesystem::path& entry : visibleEntries(directories.exports())) {
        SafePath::assertDescendant(text(entry), directories.exports());
        std::error_code error;
        std::filesystem::remove_all(entry, error);
        if (error)
            throw PlatformError::fromErrno(error.value());
    }
}

} // namespace

ProjectRecoveryStore::ProjectRecoveryStore(AppDirectories directories)
    : m_directories(std::move(directories))
{
}

ProjectRecoveryStore::~ProjectRecoveryStore() = default;

QCoro::Task<> ProjectRecoveryStore::save(ProjectSnapshot snapshot)
{
    // Checking and encoding come before the write, so a snapshot refused there leaves the previous
    // file as it was.
    auto work = [directories = m_directories, snapshot = std::move(snapshot)] {
        const QString path = snapshotPath(directories);
        checkRecordingName(snapshot, directories);
        // Refuses a non-finite number before anything is written.
        const QByteArray bytes = json::encode(snapshot);
        writePrivateFileAtomically(path, bytes);
    };
    co_await m_executor.run(std::move(work));
}

QCoro::Task<std::optional<ProjectSnapshot>> ProjectRecoveryStore::load()
{
    auto work = [directories = m_directories]() -> std::optional<ProjectSnapshot> {
        const QString path = snapshotPath(directories);
        if (!exists(path))
            return std::nullopt;
        ProjectSnapshot snapshot = json::decode<ProjectSnapshot>(readWhole(path));
        // Any other version, older or newer, is deleted and reported as no snapshot. An exception
        // while reading, decoding or checking the name leaves the file on disk instead.
        if (snapshot.schemaVersion != ProjectSnapshot::currentSchemaVersion) {
            removeFile(path);
            return std::nullopt;
        }
        checkRecordingName(snapshot, directories);
        return snapshot;
    };
    co_return co_await m_executor.run(std::move(work));
}

QCoro::Task<> ProjectRecoveryStore::clear()
{
    auto work = [directories = m_directories] { removeFile(snapshotPath(directories)); };
    co_await m_executor.run(std::move(work));
}

// The snapshot is not consulted here: a recording it names survives only if the caller lists that
// name in keeping. Temporary files have hidden names, which the two later steps skip, so they need
// the separate first step. A failure or stop among the recordings leaves the exports for another
// run.
QCoro::Task<> ProjectRecoveryStore::cleanOrphanedTemporaryFiles(QSet<QString> keeping, std::stop_token stop)
{
    auto work = [directories = m_directories, keeping = std::move(keeping), stop] {
        // Under the instance lock nobody else writes here: every temporary file is stale.
        for (const QString& folder : {directories.applicationSupport(), directories.recordings(),
                                      directories.exports(), directories.recovery()})
            audio::removeStaleTemporaryFiles(folder);
        cleanRecordings(directories, keeping, stop);
        cleanExports(directories);
    };
    co_await m_executor.run(std::move(work));
}

QCoro::Task<std::vector<RecoveredTake>> ProjectRecoveryStore::findRecoveredTakes(QSet<QString> keeping,
                                                                                std::stop_token stop)
{
    auto work = [directories = m_directories, keeping = std::move(keeping), stop] {
        // The audio:: prefix is needed: unqualified, the name would find this member function
        // instead of the free one.
        return audio::findRecoveredTakes(directories, keeping, stop);
    };
    co_return co_await m_executor.run(std::move(work));
}

QCoro::Task<> ProjectRecoveryStore::finishRecoveredTake(QString fileName)
{
    auto work = [directories = m_directories, fileName = std::move(fileName)] {
        audio::finishRecoveredTake(directories, fileName);
    };
    co_await m_executor.run(std::move(work));
}

// As with the other take operations, the work itself is in the free function of the same name;
// this only moves it onto the executor.
QCoro::Task<> ProjectRecoveryStore::removeRecoveredTake(QString fileName)
{
    auto work = [directories = m_directories, fileName = std::move(fileName)] {
        audio::removeRecoveredTake(directories, fileName);
    };
    co_await m_executor.run(std::move(work));
}

} // namespace belvane
