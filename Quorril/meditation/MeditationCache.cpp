/*
 * Keeps sessions keyed by device and theme, most recently used first, with the total size of their
 * PCM data held under a limit. A hit in find() moves to the front, and insert() evicts from the
 * back until the new entry fits.
 */
#include "MeditationCache.h"

#include <algorithm>

namespace quorril {

MeditationCache::Iterator MeditationCache::locate(const QString &device, const QString &themeID)
{
    return std::find_if(m_items.begin(), m_items.end(),
                        [&](const Item &item) { return item.device == device && item.themeID == themeID; });
}

void MeditationCache::erase(Iterator item)
{
    // Keeps m_byteCount equal to the sum of the stored entries' PCM sizes.
    m_byteCount -= item->entry.session.pcmData.size();
    m_items.erase(item);
}

std::optional<MeditationCache::Entry> MeditationCache::find(const QString &device, const QString &themeID)
{
    const auto item = locate(device, themeID);
    if (item == m_items.end())
        return std::nullopt;
    // splice moves the node without copying and makes it the most recently used.
    m_items.splice(m_items.begin(), m_items, item);
    return m_items.front().entry;
}

bool MeditationCache::contains(const QString &device, const QString &themeID) const
{
    // Unlike find(), this leaves the order unchanged.
    return std::any_of(m_items.begin(), m_items.end(),
                       [&](const Item &item) { return item.device == device && item.themeID == themeID; });
}

void MeditationCache::insert(const QString &device, const QString &themeID, Entry entry)
{
    // The old entry for the same key is removed first, so its bytes do not count against the new
    // one.
    remove(device, themeID);
    const qint64 size = entry.session.pcmData.size();
    // An entry larger than the whole limit is not stored, and the old entry stays removed.
    if (size > m_byteLimit)
        return;
    // Example: limit 100, entries of 60 and 30, new entry 40. The oldest at the back goes first;
    // if that is the 60, 70 remains and the new entry fits.
    while (!m_items.empty() && m_byteCount + size > m_byteLimit)
        erase(std::prev(m_items.end()));
    m_items.push_front({device, themeID, std::move(entry)});
    m_byteCount += size;
}

void MeditationCache::remove(const QString &device, const QString &themeID)
{
    const auto item = locate(device, themeID);
    if (item != m_items.end())
        erase(item);
}

} // namespace quorril
