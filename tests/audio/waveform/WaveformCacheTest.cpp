/*
 * Pins down how waveform envelopes are identified and kept in memory and on disk. A fingerprint of
 * file metadata and sampled bytes forms the key together with the requested sample count; memory
 * is bounded by the total of samples held, the disk folder by pruning. The helpers build
 * fingerprints and JSON records without the cache's own code, so a change to either format shows
 * up as a failure here. Several tests set modification times by hand, since these enter the
 * fingerprint and decide what is removed from the folder.
 */
#include "BelvaneAudio/waveform/WaveformCache.h"
#include "BelvaneCore/domain/AudioDocumentError.h"
#include "BelvaneCore/domain/NumberText.h"
#include "tests/support/AudioFixtures.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <utime.h>

namespace belvane {
namespace {

// Replaces existing content and returns the path so that calls can be nested. The QFile closes on
// return, so the bytes are written out before a caller reads the file.
QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray patterned(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // i * 7 alone repeats every 256 bytes; the i / 251 term shifts it, so byte 0 is 0 but byte 256
    // is 1. A stretch read from a wrong offset then changes the hash.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Builds the expected hash from scratch: first a line of metadata, then the given offset and
// length pairs. Spelling and order both count, since SHA-256 runs over one sequence of bytes, and
// bytes in overlapping stretches are hashed twice.
QString expectedFingerprint(const QString& path, const QList<QPair<qint64, qint64>>& stretches)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    // Seconds and nanoseconds are joined into one double whose text enters the hash, so this sum
    // has to round exactly as the cache's own does.
    const double modified = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) / 1e9;
    QCryptographicHash digest(QCryptographicHash::Sha256);
    digest.addData(QStringLiteral("waveform-cache-v3|size=%1|modified=%2|resource=Optional(%3:%4)")
                       .arg(qint64(info.st_size)).arg(numberText(modified))
                       .arg(quint64(info.st_dev)).arg(quint64(info.st_ino)).toUtf8());
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray all = file.readAll();
    for (const auto& [offset, length] : stretches)
        digest.addData(all.mid(offset, length));
    return QString::fromLatin1(digest.result().toHex());
}

TEST(WaveformCache, fingerprintHashesTheSampledStretches)
{
    const QString dir = test::scratchDirectory(QStringLiteral("fingerprint"));
    const QString small = writeBytes(dir + "/small.wav", patterned(1000));
    EXPECT_EQ(WaveformCache::contentFingerprint(small), expectedFingerprint(small, {{0, 1000}}));
    // One byte more than a stretch of 65536. The last stretch is aligned to the end of the file,
    // so it starts at 65537 - 65536 = 1 and overlaps nearly all of the first.
    const QString odd = writeBytes(dir + "/odd.wav", patterned(65537));
    EXPECT_EQ(WaveformCache::contentFingerprint(odd), expectedFingerprint(odd, {{0, 65536}, {1, 65536}}));
    const qint64 size = 1000000;
    // The last possible start, 934464. Its quarters give the five starts 0, 233616, 467232, 700848
    // and 934464.
    const qint64 rest = size - 65536;
    const QString big = writeBytes(dir + "/big.wav", patterned(size));
    EXPECT_EQ(WaveformCache::contentFingerprint(big),
              expectedFingerprint(big, {{0, 65536}, {rest / 4, 65536}, {rest / 2, 65536}, {3 * rest / 4, 65536}, {rest, 65536}}));
    EXPECT_EQ(WaveformCache::contentFingerprint(big).size(), 64);

    int checkpoints = 0;
    WaveformCache::contentFingerprint(big, [&] { ++checkpoints; });
    // The callback runs once for each stretch read.
    EXPECT_EQ(checkpoints, 5);

    const QString before = WaveformCache::contentFingerprint(small);
    // Moves only the modification time; the bytes stay as they are, yet the fingerprint must
    // change.
    struct utimbuf times {1700000000, 1700000000};
    ASSERT_EQ(::utime(QFile::encodeName(small).constData(), &times), 0);
    EXPECT_NE(WaveformCache::contentFingerprint(small), before);
}

TEST(WaveformCache, emptyFileAndFolderAreUnreadable)
{
    const QString dir = test::scratchDirectory(QStringLiteral("fingerprint-bad"));
    EXPECT_THROW(WaveformCache::contentFingerprint(writeBytes(dir + "/empty.wav", {})), AudioDocumentError);
    EXPECT_THROW(WaveformCache::contentFingerprint(dir), AudioDocumentError);
}

WaveformEnvelope envelopeWith(std::size_t count, float level = 0.5f)
{
    return WaveformEnvelope(std::vector<WaveformSample>(count, WaveformSample(level, level / 2)), 10, 44100, 441000);
}

WaveformCacheKey key(int n, std::int64_t count = 24000)
{
    // The letter repeats after six keys, so key(0) and key(6) share their first 64 characters; the
    // number appended keeps them distinct.
    return {QString(64, QLatin1Char('a' + n % 6)) + QString::number(n), count};
}

TEST(WaveformCache, memoryHoldsTenEditorEnvelopesAndForgetsTheLeastRecent)
{
    WaveformCache cache(QString {});
    // Ten envelopes of 24000 samples come to exactly 240000, the most that is held, so nothing is
    // dropped yet.
    for (int i = 0; i < 10; ++i)
        cache.storeInMemoryCache(envelopeWith(24000), key(i));
    EXPECT_EQ(cache.memoryCacheSampleCount(), 240000);
    EXPECT_TRUE(cache.memoryLookup(key(0))); // now the most recent
    // Goes over the limit by 24000, so one envelope must leave. The lookup has renewed key 0,
    // which makes key 1 the least recent.
    cache.storeInMemoryCache(envelopeWith(24000), key(10));
    EXPECT_TRUE(cache.memoryContains(key(0)));
    EXPECT_FALSE(cache.memoryContains(key(1)));
    EXPECT_EQ(cache.memoryCacheSampleCount(), 240000);

    // Larger than the whole limit by itself: it drives out the others but is kept, so the total
    // can exceed 240000.
    cache.storeInMemoryCache(envelopeWith(300000), key(20));
    EXPECT_TRUE(cache.memoryContains(key(20)));
    EXPECT_EQ(cache.memoryCacheSampleCount(), 300000);
}

// Assembled as text, so that a row can be wrong in a single place. level is text too and goes into
// each peak, which lets a row use a value outside the valid range.
QByteArray record(std::int64_t version, const QString& fingerprint, std::int64_t count, int samples, const char* level = "0.5")
{
    QByteArray list;
    for (int i = 0; i < samples; ++i)
        list += QByteArray(i ? "," : "") + "{\"peak\":" + level + ",\"rms\":0.25}";
    return "{\"version\":" + QByteArray::number(version) + ",\"fingerprint\":\"" + fingerprint.toUtf8()
        + "\",\"maximumSampleCount\":" + QByteArray::number(count) + ",\"envelope\":{\"samples\":[" + list
        + "],\"duration\":1.0,\"sampleRate\":44100,\"sourceFrameCount\":44100}}";
}

TEST(WaveformCache, diskRecordsAreStrict)
{
    const QString dir = test::scratchDirectory(QStringLiteral("cache-records"));
    const WaveformCache cache(dir);
    const WaveformCacheKey k = key(1, 4);
    const QString file = *cache.cacheFileURL(k, false);
    EXPECT_EQ(file, dir + "/" + k.fingerprint + "-4.json");
    struct Row {
        const char* name;
        QByteArray content;
        bool hit;
        // True where loading also deletes the file: that happens to a well-formed record for the
        // right key whose envelope values are impossible. Records that do not parse, or that
        // belong to another key or version, stay.
        bool removed;
    };
    // One sample beyond the requested count is tolerated: for a count of 4, 5 samples load and 6
    // do not.
    const Row rows[] = {
        {"valid", record(3, k.fingerprint, 4, 4), true, false},
        {"one sample more than asked", record(3, k.fingerprint, 4, 5), true, false},
        {"two samples more", record(3, k.fingerprint, 4, 6), false, false},
        {"version 2", record(2, k.fingerprint, 4, 4), false, false},
        {"other fingerprint", record(3, key(2).fingerprint, 4, 4), false, false},
        {"other count", record(3, k.fingerprint, 5, 4), false, false},
        {"corrupted", "{\"version\":3,", false, false},
        {"version as text", record(3, k.fingerprint, 4, 4).replace("\"version\":3", "\"version\":\"3\""), false, false},
        {"peak above 1", record(3, k.fingerprint, 4, 4, "2.5"), false, true},
        {"negative duration", record(3, k.fingerprint, 4, 4).replace("\"duration\":1.0", "\"duration\":-1"), false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, as the row before may have removed the file. The misses that
        // follow the first hits also show that loadCachedEnvelope goes to the disk and does not
        // answer from memory.
        writeBytes(file, row.content);
        EXPECT_EQ(cache.loadCachedEnvelope(k).has_value(), row.hit);
        EXPECT_EQ(QFile::exists(file), !row.removed);
    }
}

TEST(WaveformCache, writeSkipsNonFiniteEnvelopes)
{
    const QString dir = test::scratchDirectory(QStringLiteral("cache-nan"));
    const WaveformCache cache(dir);
    const WaveformEnvelope bad({WaveformSample(std::nanf(""), 0.1f)}, 1, 44100, 44100);
    // JSON has no number for NaN, so the write is skipped as a whole and leaves no file.
    cache.writeDiskRecord(key(3, 1), bad);
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    cache.writeDiskRecord(key(3, 1), envelopeWith(1));
    EXPECT_EQ(cache.loadCachedEnvelope(key(3, 1)), envelopeWith(1));
}

// The folder and its records are ours alone, whatever the umask, and what a
// crash left half-placed there long ago goes with the next write.
TEST(WaveformCache, recordsArePrivateAndOldDebrisGoes)
{
    // Two levels below the scratch directory, so the first write has to create both; the mode of
    // each is checked below.
    const QString dir = test::scratchDirectory(QStringLiteral("cache-private")) + QStringLiteral("/Belvane/Waveforms");
    const QString debris = QStringLiteral("/.x-4-0.json-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F6.tmp");
    const QString fresh = QStringLiteral("/.x-4-1.json-8F0C2A7E-1B3D-4C5E-9F60-A1B2C3D4E5F7.tmp");
    const WaveformCache cache(dir);
    // With a umask of 0 nothing is masked away, so the private modes have to come from the cache
    // itself. The old value is restored before the first ASSERT, which could otherwise leave the
    // test with the process still at 0.
    const mode_t previous = ::umask(0);
    cache.writeDiskRecord(key(3, 1), envelopeWith(1));
    writeBytes(dir + debris, "old");
    writeBytes(dir + fresh, "new");
    ::umask(previous);
    // Both leftovers have names of the same form, so ageing one shows that the time decides; a
    // recent one could belong to a write still in progress.
    const struct utimbuf old {1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(dir + debris).constData(), &old), 0);
    cache.writeDiskRecord(key(4, 1), envelopeWith(1));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &info), 0);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    ASSERT_EQ(::stat(QFile::encodeName(dir + QStringLiteral("/..")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    ASSERT_EQ(::stat(QFile::encodeName(*cache.cacheFileURL(key(3, 1), false)).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600U);
    EXPECT_FALSE(QFile::exists(dir + debris));
    EXPECT_TRUE(QFile::exists(dir + fresh));
}

TEST(WaveformCache, pruningKeepsTheNewestSixtyFourAndTheFileJustWritten)
{
    const QString dir = test::scratchDirectory(QStringLiteral("cache-prune"));
    for (int i = 0; i < 65; ++i) {
        const QString path = writeBytes(dir + QStringLiteral("/%1.json").arg(i, 3, 10, QLatin1Char('0')), QByteArray(1024, 'x'));
        // One second apart, so the order is unambiguous and 000 is the oldest.
        struct utimbuf times {1600000000 + i, 1600000000 + i};
        ::utime(QFile::encodeName(path).constData(), &times);
    }
    // None of these is a visible name ending in .json, so pruning must leave them alone.
    writeBytes(dir + "/notes.txt", "kept");
    writeBytes(dir + "/.hidden.json", "kept");
    writeBytes(dir + "/x.json.AbC123", "kept");
    const WaveformCache cache(dir);
    // Makes 66 records with its own as the newest, so a limit of 64 costs the two oldest, 000 and
    // 001.
    cache.writeDiskRecord(key(4, 1), envelopeWith(1));
    const QStringList json = QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files);
    EXPECT_EQ(json.size(), 64);
    EXPECT_FALSE(json.contains(QStringLiteral("000.json")));
    EXPECT_FALSE(json.contains(QStringLiteral("001.json")));
    EXPECT_TRUE(json.contains(QStringLiteral("002.json")));
    for (const char* other : {"/notes.txt", "/.hidden.json", "/x.json.AbC123"})
        EXPECT_TRUE(QFile::exists(dir + other)) << other;

    // 70 MiB in one file beside 64 small records. The limit on the count would cost just one of
    // them; the size drives out all 64, while the file named as just written stays.
    const QString huge = writeBytes(dir + "/huge.json", QByteArray(70 * 1024 * 1024, ' '));
    WaveformCache::pruneDiskCache(dir, huge);
    EXPECT_EQ(QDir(dir).entryList({QStringLiteral("*.json")}, QDir::Files), QStringList {QStringLiteral("huge.json")});
}

} // namespace
} // namespace belvane
