/*
 * Turns the files of the recordings folder into a list of takes, and completes or deletes a single
 * take by name. The scan puts a candidate through tests of rising cost: its name, its file type,
 * its CAF layout and at last a full decode. A candidate that fails one of these tests is dropped
 * without ending the scan. All three operations build their paths through takePath(), so the name
 * and folder checks come before any work on a take. Nothing is remembered between calls.
 */
#include "BelvaneAudio/storage/RecoveredTakes.h"

#include "BelvaneAudio/capture/RecordingName.h"
#include "BelvaneAudio/capture/UnfinishedCaf.h"
#include "BelvaneAudio/media/AudioFileReader.h"
#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/storage/AppDirectoryError.h"
#include "BelvaneAudio/storage/SafePath.h"
#include "BelvaneCore/concurrency/Cancelled.h"
#include "BelvaneCore/domain/TimeSelection.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace belvane::audio {

namespace {

constexpr std::int64_t kReadBlock = 65536;

// The names the capture sessions give their files.
bool isTakeName(const QString& name)
{
    // The pattern admits neither a slash nor "..", so a name that passes cannot point into another
    // folder.
    const QRegularExpression pattern(
        QStringLiteral("^(input|system)-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.caf$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

QString takePath(const AppDirectories& directories, const QString& fileName)
{
    // The name is tested before a path is built from it. The folder check then resolves links,
    // which the name alone cannot reveal.
    if (!isTakeName(fileName))
        throw AppDirectoryError();
    const QString path = directories.recordings() + QLatin1Char('/') + fileName;
    SafePath::assertDescendant(path, directories.recordings());
    return path;
}

struct FileTimes {
    std::optional<QDateTime> born;
    QDateTime changed;
};

// Absent for anything but a regular file (a link is never followed).
std::optional<FileTimes> regularFileTimes(const QString& path)
{
    struct statx info {};
    // A file that vanished since it was listed fails here and simply counts as no take.
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MTIME | STATX_BTIME,
                &info)
        != 0)
        return std::nullopt;
    if (!S_ISREG(info.stx_mode))
        return std::nullopt;
    const auto at = [](const statx_timestamp& stamp) {
        // Whole milliseconds, the rest cut off: 2 s and 345678901 ns become 2345.
        return QDateTime::fromMSecsSinceEpoch(stamp.tv_sec * 1000 + stamp.tv_nsec / 1000000, Qt::UTC);
    };
    FileTimes times;
    times.changed = at(info.stx_mtime);
    // The returned mask tells whether the file system supplied a birth time at all; a time of zero
    // is treated as missing too.
    if ((info.stx_mask & STATX_BTIME) != 0 && info.stx_btime.tv_sec > 0)
        times.born = at(info.stx_btime);
    return times;
}

// Seconds the reader decodes; absent when the file cannot be read.
std::optional<double> decodableDuration(const QString& path)
{
    try {
        audio::AudioFileReader reader(path, "caf");
        if (reader.sampleRate() <= 0 || reader.channelCount() <= 0)
            return std::nullopt;
        audio::PlanarFloatBuffer buffer(reader.channelCount(), kReadBlock);
        // The duration rests on the frames actually decoded, not on a length the file states:
        // 96000 frames at 48000 Hz give 2 s. One buffer serves the whole file, so memory use does
        // not grow with the take.
        std::int64_t frames = 0;
        while (const std::int64_t read = reader.read(buffer, kReadBlock))
            frames += read;
        return static_cast<double>(frames) / reader.sampleRate();
    } catch (const BelvaneError&) {
        return std::nullopt;
    }
}

std::optional<RecoveredTake> examine(const QString& path, const QString& fileName)
{
    const std::optional<FileTimes> times = regularFileTimes(path);
    if (!times)
        return std::nullopt;
    try {
        // An absent layout and an unreadable file both mean "not a take", so one damaged file does
        // not hide the others.
        if (!audio::unfinishedCafLayout(path))
            return std::nullopt;
    } catch (const BelvaneError&) {
        return std::nullopt;
    }
    const std::optional<double> duration = decodableDuration(path);
    // Written as a negated comparison so that a NaN is rejected as well.
    if (!duration || !(*duration >= TimeSelection::minimumDuration))
        return std::nullopt;
    // A file last changed at 12:00:10 that decodes to 2.5 s is taken to have started 2500 ms
    // earlier, at 12:00:07.5.
    const QDateTime startedAt
        = times->born ? *times->born : times->changed.addMSecs(-static_cast<qint64>(std::llround(*duration * 1000)));
    const QString prefix = fileName.startsWith(QStringLiteral("system-"), Qt::CaseInsensitive) ? QStringLiteral("Systemaudio ")
                                                                                                : QStringLiteral("Aufnahme ");
    return RecoveredTake {fileName, startedAt, *duration, recordingDisplayName(prefix, startedAt.toLocalTime())};
}

} // namespace

std::vector<RecoveredTake> findRecoveredTakes(const AppDirectories& directories, const QSet<QString>& keeping,
                                              std::stop_token stop)
{
    // Hidden entries and links are not listed; nothing here follows a link.
    const QStringList names = QDir(directories.recordings())
                                  .entryList({QStringLiteral("*.caf")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    std::vector<RecoveredTake> takes;
    for (const QString& name : names) {
        // Cancellation is noticed between files; a decode that has begun runs to its end.
        throwIfCancelled(stop);
        // The name is tested here first because takePath() throws for a foreign name, which would
        // end the whole scan.
        if (keeping.contains(name) || !isTakeName(name))
            continue;
        const QString path = takePath(directories, name);
        if (std::optional<RecoveredTake> take = examine(path, name))
            takes.push_back(std::move(*take));
    }
    // Takes with the same start keep the name order of the listing, so the result is repeatable.
    std::stable_sort(takes.begin(), takes.end(),
                     [](const RecoveredTake& a, const RecoveredTake& b) { return a.startedAt > b.startedAt; });
    return takes;
}

void finishRecoveredTake(const AppDirectories& directories, const QString& fileName)
{
    audio::finishUnfinishedCaf(takePath(directories, fileName));
}

void removeRecoveredTake(const AppDirectories& directories, const QString& fileName)
{
    const QString path = takePath(directories, fileName);
    // A file that is already gone counts as removed, so a repeated call succeeds.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw PlatformError::fromErrno(errno);
}

} // namespace belvane::audio
