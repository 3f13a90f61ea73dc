/*
 * Tiles sit in a list from most to least recently used: a hit moves to the front, and eviction
 * takes from the back. The byte total follows each insertion and removal, so both limits are
 * checked without walking the list.
 */
#include "BelvaneApp/waveform/WaveformTileCache.h"

#include <algorithm>

namespace belvane {

const QPixmap* WaveformTileCache::find(const WaveformTileKey& key)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
    if (found == m_entries.end())
        return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, found);
    return &m_entries.front().pixmap;
}

const QPixmap& WaveformTileCache::store(const WaveformTileKey& key, QPixmap pixmap)
{
    // A pixmap of 1536 × 400 device pixels at depth 32 counts 1536 × 400 × 4 = 2,457,600 bytes.
    const auto bytes = static_cast<std::size_t>(std::max(0, pixmap.width())) * static_cast<std::size_t>(std::max(0, pixmap.height()))
                       * static_cast<std::size_t>(std::max(1, pixmap.depth() / 8));
    // No frame draws an older revision again: its tiles only take room.
    m_entries.remove_if([&](const Entry& e) {
        const bool superseded = e.key.dataRevision < key.dataRevision;
        if (superseded)
            m_bytes -= e.bytes;
        return superseded;
    });
    m_entries.push_front({key, std::move(pixmap), bytes});
    m_bytes += bytes;
    // The newest tile stays even if it breaks a limit alone, as the returned reference points into
    // it.
    while (m_entries.size() > 1 && (m_entries.size() > m_capacity || m_bytes > m_byteLimit)) {
        m_bytes -= m_entries.back().bytes;
        m_entries.pop_back();
    }
    return m_entries.front().pixmap;
}

void WaveformTileCache::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

} // namespace belvane
