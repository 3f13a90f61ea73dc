// The tile cache: a hit only for the same tile at the same size, pixel ratio
// and palette, the oldest image dropped first, and the memory bound.
#include "BelvaneApp/waveform/WaveformTileCache.h"

#include <gtest/gtest.h>

#include <limits>

namespace belvane {
namespace {

// Indexes change the tile and its time span, so key(2) covers 20 to 30 seconds. The other fields
// stay equal, which lets a test vary them one at a time.
WaveformTileKey key(int index)
{
    return {index, 3, 60, 60, index * 10.0, index * 10.0 + 10, QSize(768, 200), 1, 7};
}

TEST(WaveformTileCache, findsOnlyTheSameTileDrawnTheSameWay)
{
    WaveformTileCache cache;
    cache.store(key(0), QPixmap(768, 200));
    EXPECT_TRUE(cache.find(key(0)));
    struct Change {
        const char* what;
        void (*apply)(WaveformTileKey&);
    };
    const Change changes[] = {
        {"new data", [](WaveformTileKey& k) { k.dataRevision = 4; }},
        {"taller", [](WaveformTileKey& k) { k.size = QSize(768, 201); }},
        {"pixel ratio", [](WaveformTileKey& k) { k.devicePixelRatio = 2; }},
        {"palette", [](WaveformTileKey& k) { k.paletteKey = 8; }},
        {"NaN coverage", [](WaveformTileKey& k) { k.coverageDuration = std::numeric_limits<double>::quiet_NaN(); }},
    };
    // Each pass starts again from key(0), so the one changed field must cause the miss by itself.
    // NaN compares unequal to every number, the stored coverage included.
    for (const auto& change : changes) {
        WaveformTileKey changed = key(0);
        change.apply(changed);
        EXPECT_FALSE(cache.find(changed)) << change.what;
    }
}

TEST(WaveformTileCache, dropsTheLeastRecentlyUsedBeyondItsBounds)
{
    WaveformTileCache cache(3);
    for (int i = 0; i < 3; ++i)
        cache.store(key(i), QPixmap(10, 10));
    // This lookup counts as a use. Without it key(0) would be the oldest and would go when key(3)
    // arrives, instead of key(1).
    EXPECT_TRUE(cache.find(key(0)));
    cache.store(key(3), QPixmap(10, 10));
    EXPECT_TRUE(cache.find(key(0)));
    EXPECT_FALSE(cache.find(key(1)));
    EXPECT_EQ(cache.size(), 3u);

    // At four bytes a pixel one image takes 614,400 bytes, so 1,228,800 bytes hold two of the
    // five, far below the count limit of 48.
    WaveformTileCache small(48, 768 * 200 * 4 * 2);
    for (int i = 0; i < 5; ++i)
        small.store(key(i), QPixmap(768, 200));
    EXPECT_EQ(small.size(), 2u);
    EXPECT_LE(small.bytes(), 768u * 200 * 4 * 2);
    // An image larger than the whole byte bound is still kept while it is the newest.
    WaveformTileCache tiny(48, 1);
    tiny.store(key(0), QPixmap(768, 200));
    EXPECT_TRUE(tiny.find(key(0)));
}

// An analysis's partial updates each bring a new revision: the cache holds
// the current one's tiles and no superseded ones, in count and in bytes.
TEST(WaveformTileCache, holdsNoSupersededRevisionAfterAnUpdate)
{
    WaveformTileCache cache;
    const auto tile = [](int index, std::uint64_t revision) {
        WaveformTileKey k = key(index);
        k.dataRevision = revision;
        return k;
    };
    for (std::uint64_t revision = 1; revision <= 6; ++revision) {
        for (int i = 0; i < 3; ++i)
            cache.store(tile(i, revision), QPixmap(768, 200));
        EXPECT_EQ(cache.size(), 3u) << revision;
        EXPECT_EQ(cache.bytes(), cache.size() * 768 * 200 * static_cast<std::size_t>(QPixmap(1, 1).depth() / 8));
        EXPECT_TRUE(cache.find(tile(0, revision)));
        EXPECT_FALSE(cache.find(tile(0, revision - 1))) << revision;
    }
    // A tile of an older revision drawn late drops nothing newer.
    cache.store(tile(5, 2), QPixmap(10, 10));
    EXPECT_TRUE(cache.find(tile(1, 6)));
}

} // namespace
} // namespace belvane
