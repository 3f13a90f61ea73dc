#pragma once

#include <QPixmap>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <list>

namespace belvane {

// What a cached tile was drawn from. Besides the tile's data and its stretch
// of time, the pixel size, pixel ratio and palette take part, so a resize or a
// theme change never shows a stale image. Plain double comparison: a NaN
// never matches, and the tile is drawn afresh.
struct WaveformTileKey {
    int index = 0;
    std::uint64_t dataRevision = 0;
    double totalDuration = 0;
    double coverageDuration = 0;
    double start = 0;
    double end = 0;
    QSize size;
    qreal devicePixelRatio = 1;
    qint64 paletteKey = 0;

    bool operator==(const WaveformTileKey&) const = default;
};

// The most recently used tile images: at most `capacity` of them and, beyond
// the newest, at most `byteLimit` bytes of pixels (a high pixel ratio makes
// tiles four times as large). A tile of a newer data revision drops every
// tile of the older ones.
class WaveformTileCache {
public:
    explicit WaveformTileCache(std::size_t capacity = 48, std::size_t byteLimit = 64 * 1024 * 1024)
        : m_capacity(capacity)
        , m_byteLimit(byteLimit)
    {
    }

    // The cached image, made the most recent; null when there is none.
    const QPixmap* find(const WaveformTileKey& key);
    const QPixmap& store(const WaveformTileKey& key, QPixmap pixmap);
    void clear();
    std::size_t size() const { return m_entries.size(); }
    std::size_t bytes() const { return m_bytes; }

private:
    struct Entry {
        WaveformTileKey key;
        QPixmap pixmap;
        std::size_t bytes = 0;
    };

    std::size_t m_capacity;
    std::size_t m_byteLimit;
    std::size_t m_bytes = 0;
    std::list<Entry> m_entries;
};

} // namespace belvane
