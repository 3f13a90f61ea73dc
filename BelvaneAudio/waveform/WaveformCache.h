#pragma once

#include "BelvaneCore/domain/WaveformEnvelope.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace belvane {

struct WaveformCacheKey {
    // 64 lower-case hexadecimal digits.
    QString fingerprint;
    std::int64_t maximumSampleCount = 0;

    bool operator==(const WaveformCacheKey&) const = default;
};

size_t qHash(const WaveformCacheKey& key, size_t seed = 0) noexcept;

// The analyzer's two caches of finished envelopes: a memory cache bounded to
// 240000 samples (least recently used first out) and a folder of JSON records
// (version 3) trimmed to the 64 newest files and 64 MiB after every write. Not
// thread-safe: it belongs to the analyzer and is used on its executor only.
class WaveformCache {
public:
    static constexpr std::int64_t kMemorySampleLimit = 240000;
    static constexpr int kDiskFileLimit = 64;
    static constexpr std::int64_t kDiskByteLimit = 64 * 1024 * 1024;

    // The folder: `directoryOverride`, else the user's cache folder (XDG cache
    // home) + "Belvane/Waveforms"; no disk cache when neither exists.
    explicit WaveformCache(std::optional<QString> directoryOverride = std::nullopt);

    // SHA-256 over the file's size, modification time and identity (device and
    // inode) and up to five stretches of 64 KiB. `checkpoint` runs before each
    // stretch (it throws to cancel). Throws PlatformError, or AudioDocumentError
    // unreadable for anything but a non-empty regular file.
    static QString contentFingerprint(const QString& path, const std::function<void()>& checkpoint = {});

    // The envelope under the key, marking it most recently used.
    std::optional<WaveformEnvelope> memoryLookup(const WaveformCacheKey& key);
    void storeInMemoryCache(const WaveformEnvelope& envelope, const WaveformCacheKey& key);
    std::int64_t memoryCacheSampleCount() const { return m_memoryCacheSampleCount; }
    bool memoryContains(const WaveformCacheKey& key) const { return m_memoryCache.contains(key); }

    // A valid record's envelope as decoded; never throws. A record whose levels
    // lie outside 0...1 or whose numbers are negative or not finite is removed.
    std::optional<WaveformEnvelope> loadCachedEnvelope(const WaveformCacheKey& key) const;
    // Writes the record atomically and prunes; every failure is silent. An
    // envelope with a non-finite number is not written.
    void writeDiskRecord(const WaveformCacheKey& key, const WaveformEnvelope& envelope) const;
    // <folder>/<fingerprint>-<count>.json, creating the folder when asked (errors ignored).
    std::optional<QString> cacheFileURL(const WaveformCacheKey& key, bool createDirectory) const;
    // Keeps `keeping` and the newest others within the limits; never throws.
    static void pruneDiskCache(const QString& directory, const QString& keeping);

private:
    void touchMemoryCacheKey(const WaveformCacheKey& key);

    std::optional<QString> m_directory;
    // The topmost folder of ours above it ("Belvane" in the cache home).
    std::optional<QString> m_ownRoot;
    QHash<WaveformCacheKey, WaveformEnvelope> m_memoryCache;
    std::vector<WaveformCacheKey> m_memoryCacheOrder;
    std::int64_t m_memoryCacheSampleCount = 0;
};

} // namespace belvane
