/*
 * Keeps finished envelopes in memory and as JSON files, both keyed by a fingerprint of the audio
 * file and the requested sample count. Trouble with a record on disk counts as a miss or a skipped
 * write, while failures in fingerprinting are thrown to the caller. Memory is bounded by the total
 * number of samples and gives up the least recently used entry first. The disk folder is pruned
 * after a successful write, by file count and bytes, favouring the newest files.
 */
#include "BelvaneAudio/waveform/WaveformCache.h"

#include "BelvaneAudio/platform/PlatformError.h"
#include "BelvaneAudio/storage/AtomicDestination.h"
#include "BelvaneAudio/storage/PrivateFiles.h"
#include "BelvaneAudio/waveform/WaveformRecordText.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/json/JsonRecord.h"
#include "BelvaneCore/domain/NumberText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace belvane {

namespace {

// The version enters both the fingerprint and the record, so raising it makes older records miss.
constexpr std::int64_t kRecordVersion = 3;
constexpr qint64 kStretchBytes = 65536;

bool isLevel(float value)
{
    // A NaN fails both comparisons and is therefore refused.
    return value >= 0.0f && value <= 1.0f;
}

// Values a corrupted or foreign record can carry but no analysis produces.
bool isPlausible(const WaveformEnvelope& envelope)
{
    if (!std::isfinite(envelope.duration()) || envelope.duration() < 0 || !std::isfinite(envelope.sampleRate())
        || envelope.sourceFrameCount() < 0)
        return false;
    return std::all_of(envelope.samples().begin(), envelope.samples().end(),
                       [](const WaveformSample& s) { return isLevel(s.peak()) && isLevel(s.rms()); });
}

// Any JSON layout of a record, through the codec; throws DecodingError.
audio::WaveformRecord decodeRecord(const QByteArray& bytes)
{
    const json::ObjectReader record(json::parse(bytes));
    return {record.required<std::int64_t>(u"version"), record.required<QString>(u"fingerprint"),
            record.required<std::int64_t>(u"maximumSampleCount"), record.required<WaveformEnvelope>(u"envelope")};
}

struct DiskCacheFile {
    std::filesystem::path url;
    // A file whose time cannot be read keeps this minimum and sorts as the oldest, so it is among
    // the first to lose its place.
    std::filesystem::file_time_type modifiedAt = std::filesystem::file_time_type::min();
    std::int64_t byteCount = 0;
};

} // namespace

size_t qHash(const WaveformCacheKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.fingerprint, key.maximumSampleCount);
}

WaveformCache::WaveformCache(std::optional<QString> directoryOverride)
    : m_directory(std::move(directoryOverride))
{
    // With an override m_ownRoot stays unset, and cacheFileURL() then treats the override itself
    // as the topmost folder of ours.
    if (m_directory)
        return;
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // Without a cache location m_directory stays empty, which turns the disk cache off and leaves
    // the memory cache working.
    if (caches.isEmpty())
        return;
    m_ownRoot = caches + QStringLiteral("/Belvane");
    m_directory = *m_ownRoot + QStringLiteral("/Waveforms");
}

QString WaveformCache::contentFingerprint(const QString& path, const std::function<void()>& checkpoint)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow links, so a path that is itself a symbolic link is refused below as
    // unreadable, like an empty file.
    if (::lstat(encoded.constData(), &info) != 0)
        throw PlatformError::fromErrno(errno);
    if (!S_ISREG(info.st_mode) || info.st_size <= 0)
        throw AudioDocumentError(AudioDocumentError::Kind::unreadable);

    const double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    // This text is hashed as it stands: a change to its wording or number format gives every file
    // a new fingerprint and orphans the stored records.
    const QString header = QStringLiteral("waveform-cache-v%1|size=%2|modified=%3|resource=Optional(%4:%5)")
                               .arg(kRecordVersion)
                               .arg(static_cast<qint64>(info.st_size))
                               .arg(numberText(modified))
                               .arg(static_cast<quint64>(info.st_dev))
                               .arg(static_cast<quint64>(info.st_ino));
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(header.toUtf8());

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformError::fromErrno(errno ? errno : EIO);
    const qint64 size = info.st_size;
    const qint64 stretch = std::min(size, kStretchBytes);
    // The last offset is placed so that its stretch ends at the end of the file. For 1,000,000
    // bytes the rest is 934,464 and the offsets are 0, 233,616, 467,232, 700,848 and 934,464.
    const qint64 rest = std::max<qint64>(0, size - stretch);
    std::vector<qint64> offsets {0, rest / 4, rest / 2, (3 * rest) / 4, rest};
    // The offsets ascend, so equal ones are neighbours, as unique() needs. A file of up to 65,536
    // bytes has a rest of 0, and its five offsets shrink to one.
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    QByteArray buffer(static_cast<qsizetype>(stretch), Qt::Uninitialized);
    for (const qint64 offset : offsets) {
        if (checkpoint)
            checkpoint();
        if (!file.seek(offset))
            throw PlatformError::fromErrno(EIO);
        const qint64 got = file.read(buffer.data(), stretch);
        if (got < 0)
            throw PlatformError::fromErrno(EIO);
        // The buffer starts uninitialized and a read may come up short, so just the bytes received
        // are hashed.
        digest.addData(QByteArrayView(buffer.constData(), static_cast<qsizetype>(got)));
    }
    return QString::fromLatin1(digest.result().toHex());
}

void WaveformCache::touchMemoryCacheKey(const WaveformCacheKey& key)
{
    // The order runs from least to most recently used. Erasing first keeps a key from standing in
    // it twice.
    std::erase(m_memoryCacheOrder, key);
    m_memoryCacheOrder.push_back(key);
}

std::optional<WaveformEnvelope> WaveformCache::memoryLookup(const WaveformCacheKey& key)
{
    const auto found = m_memoryCache.constFind(key);
    if (found == m_memoryCache.constEnd())
        return std::nullopt;
    touchMemoryCacheKey(key);
    // The iterator is still valid here, because touching the key changes the order list and not
    // the map.
    return *found;
}

void WaveformCache::storeInMemoryCache(const WaveformEnvelope& envelope, const WaveformCacheKey& key)
{
    // Storing a key again replaces its envelope, so the old samples leave the total before the
    // insert; otherwise they would be counted for good.
    const auto previous = m_memoryCache.constFind(key);
    if (previous != m_memoryCache.constEnd())
        m_memoryCacheSampleCount -= static_cast<std::int64_t>(previous->samples().size());
    m_memoryCache.insert(key, envelope);
    m_memoryCacheSampleCount += static_cast<std::int64_t>(envelope.samples().size());
    touchMemoryCacheKey(key);
    // The entry just stored is last in the order, and the size test keeps it even when it alone
    // exceeds the limit.
    while (m_memoryCacheSampleCount > kMemorySampleLimit && m_memoryCacheOrder.size() > 1) {
        // A copy, because the erase on the next line removes the element it comes from.
        const WaveformCacheKey oldest = m_memoryCacheOrder.front();
        m_memoryCacheOrder.erase(m_memoryCacheOrder.begin());
        const auto evicted = m_memoryCache.constFind(oldest);
        if (evicted != m_memoryCache.constEnd()) {
            m_memoryCacheSampleCount -= static_cast<std::int64_t>(evicted->samples().size());
            m_memoryCache.erase(evicted);
        }
    }
}

std::optional<QString> WaveformCache::cacheFileURL(const WaveformCacheKey& key, bool createDirectory) const
{
    if (!m_directory)
        return std::nullopt;
    try {
        // Lookups pass false and so create no folder; a folder that cannot be made private means
        // no path, and the write is skipped.
        if (createDirectory)
            audio::makePrivateFolder(*m_directory, m_ownRoot.value_or(*m_directory));
    } catch (const PlatformError&) {
        return std::nullopt;
    }
    return *m_directory + QLatin1Char('/') + key.fingerprint + QLatin1Char('-')
        + QString::number(key.maximumSampleCount) + QStringLiteral(".json");
}

std::optional<WaveformEnvelope> WaveformCache::loadCachedEnvelope(const WaveformCacheKey& key) const
{
    const std::optional<QString> url = cacheFileURL(key, false);
    if (!url)
        return std::nullopt;
    QFile file(*url);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    try {
        // The canonical form is tried first; another layout goes through the general codec, whose
        // exception ends below as a miss.
        std::optional<audio::WaveformRecord> record = audio::readCanonicalWaveformRecord(bytes);
        if (!record)
            record = decodeRecord(bytes);
        // The record must repeat the key it was looked up by, whatever its file name says. A
        // mismatch leaves the file in place, while implausible values remove it.
        if (record->version != kRecordVersion || record->fingerprint != key.fingerprint
            || record->maximumSampleCount != key.maximumSampleCount
            || static_cast<std::int64_t>(record->envelope.samples().size()) > key.maximumSampleCount + 1)
            return std::nullopt;
        if (!isPlausible(record->envelope)) {
            QFile::remove(*url);
            return std::nullopt;
        }
        return std::move(record->envelope);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void WaveformCache::writeDiskRecord(const WaveformCacheKey& key, const WaveformEnvelope& envelope) const
{
    const std::optional<QString> url = cacheFileURL(key, true);
    if (!url)
        return;
    // A NaN or an infinity has no JSON form.
    const std::optional<QByteArray> bytes
        = audio::waveformRecordText({kRecordVersion, key.fingerprint, key.maximumSampleCount, envelope});
    if (!bytes)
        return;
    try {
        // When the write fails, pruning is skipped too, as nothing was added.
        audio::writePrivateFileAtomically(*url, *bytes);
    } catch (const PlatformError&) {
        return;
    }
    pruneDiskCache(*m_directory, *url);
}

void WaveformCache::pruneDiskCache(const QString& directory, const QString& keeping)
{
    namespace fs = std::filesystem;
    // Every instance shares this folder, so only what a crash left long ago goes.
    audio::removeStaleTemporaryFiles(directory, std::chrono::minutes(10));
    std::error_code error;
    fs::directory_iterator entries(fs::path(QFile::encodeName(directory).toStdString()), error);
    if (error)
        return;
    const fs::path kept = fs::path(QFile::encodeName(keeping).toStdString()).filename();
    std::vector<DiskCacheFile> files;
    for (const fs::directory_entry& entry : entries) {
        const fs::path name = entry.path().filename();
        // The leading dot also rules out the temporary files of atomic writes, which may still be
        // in use by another instance.
        if (name.string().starts_with('.') || name.extension() != ".json")
            continue;
        std::error_code statusError;
        // symlink_status looks at the entry itself, so links are neither counted nor removed.
        if (!fs::is_regular_file(entry.symlink_status(statusError)) || statusError)
            continue;
        DiskCacheFile file {entry.path()};
        struct stat info {};
        // Space is counted as allocated, in units of 512 bytes: a 100-byte record on 8 blocks
        // counts as 4096. The plain size stands in when no blocks are reported.
        if (::lstat(entry.path().c_str(), &info) == 0)
            file.byteCount = info.st_blocks > 0 ? static_cast<std::int64_t>(info.st_blocks) * 512 : info.st_size;
        std::error_code timeError;
        const auto modified = fs::last_write_time(entry.path(), timeError);
        if (!timeError)
            file.modifiedAt = modified;
        files.push_back(file);
    }
    // The record just written comes first, so its bytes are charged before the others compete for
    // what is left, newest first.
    std::stable_sort(files.begin(), files.end(), [&](const DiskCacheFile& a, const DiskCacheFile& b) {
        const bool aKept = a.url.filename() == kept;
        const bool bKept = b.url.filename() == kept;
        if (aKept != bKept)
            return aKept;
        return a.modifiedAt > b.modifiedAt;
    });
    int keptCount = 0;
    std::int64_t keptBytes = 0;
    for (const DiskCacheFile& file : files) {
        const bool isKept = file.url.filename() == kept;
        // A file that does not fit is removed without ending the loop, so an older, smaller one
        // can still stay: with 10 bytes left, a 12-byte file goes and a later 8-byte one is kept.
        if (isKept || (keptCount <= kDiskFileLimit - 1 && keptBytes + file.byteCount <= kDiskByteLimit)) {
            ++keptCount;
            keptBytes += file.byteCount;
            continue;
        }
        std::error_code removeError;
        // The error is dropped, since another instance may have removed the file already and a
        // later pruning tries again.
        fs::remove(file.url, removeError);
    }
}

} // namespace belvane
