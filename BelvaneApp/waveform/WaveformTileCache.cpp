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
    m_entries.push_front({key, std::move(pixmap)});
    while (m_entries.size() > std::max<std::size_t>(m_capacity, 1))
        m_entries.pop_back();
    return m_entries.front().pixmap;
}

} // namespace belvane
