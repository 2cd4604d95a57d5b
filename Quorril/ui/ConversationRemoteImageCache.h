#pragma once

#include <QCache>
#include <QImage>
#include <QUrl>

namespace quorril {

// The process-wide memory cache of decoded remote images, keyed by URL and
// bounded by the bytes of the decoded pixels (least recently used go first).
// One for every loader, whichever window it draws in.
class ConversationRemoteImageCache {
public:
    static constexpr qsizetype defaultByteLimit = 96 * 1024 * 1024;

    explicit ConversationRemoteImageCache(qsizetype byteLimit = defaultByteLimit);
    static ConversationRemoteImageCache &shared();

    QImage image(const QUrl &url) const;
    void insert(const QUrl &url, const QImage &image);
    void clear() { m_cache.clear(); }
    qsizetype totalBytes() const { return m_cache.totalCost(); }
    qsizetype byteLimit() const { return m_cache.maxCost(); }

private:
    // QCache wants to own heap objects; QImage copies are cheap (shared data).
    mutable QCache<QUrl, QImage> m_cache;
};

} // namespace quorril
