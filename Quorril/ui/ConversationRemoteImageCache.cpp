#include "ConversationRemoteImageCache.h"

namespace quorril {

ConversationRemoteImageCache::ConversationRemoteImageCache(qsizetype byteLimit)
    : m_cache(byteLimit)
{
}

ConversationRemoteImageCache &ConversationRemoteImageCache::shared()
{
    static ConversationRemoteImageCache cache;
    return cache;
}

QImage ConversationRemoteImageCache::image(const QUrl &url) const
{
    const QImage *found = m_cache.object(url);
    return found ? *found : QImage();
}

void ConversationRemoteImageCache::insert(const QUrl &url, const QImage &image)
{
    // An image larger than the whole cache is not kept (QCache refuses it).
    m_cache.insert(url, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
}

} // namespace quorril
