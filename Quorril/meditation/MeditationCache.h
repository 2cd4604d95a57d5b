#pragma once

#include "audio/TtsPcmStreamSession.h"

#include <QString>

#include <list>
#include <optional>

namespace quorril {

// Finished themed meditations of this run, per device identity and theme, in
// memory only. Bounded by bytes: the least recently used go first, since
// nothing else would ever free them.
class MeditationCache {
public:
    static constexpr qint64 defaultByteLimit = 64 * 1024 * 1024;

    struct Entry {
        QString topic;
        TtsPcmStreamSession session;
    };

    explicit MeditationCache(qint64 byteLimit = defaultByteLimit)
        : m_byteLimit(byteLimit)
    {
    }

    // Finding an entry makes it the most recently used.
    std::optional<Entry> find(const QString &device, const QString &themeID);
    bool contains(const QString &device, const QString &themeID) const;
    // Replaces an older entry; an entry larger than the whole limit is not kept.
    void insert(const QString &device, const QString &themeID, Entry entry);
    void remove(const QString &device, const QString &themeID);

    qint64 byteCount() const { return m_byteCount; }
    qsizetype count() const { return qsizetype(m_items.size()); }

private:
    struct Item {
        QString device;
        QString themeID;
        Entry entry;
    };
    using Iterator = std::list<Item>::iterator;
    Iterator locate(const QString &device, const QString &themeID);
    void erase(Iterator item);

    qint64 m_byteLimit;
    qint64 m_byteCount = 0;
    std::list<Item> m_items; // most recently used first
};

} // namespace quorril
