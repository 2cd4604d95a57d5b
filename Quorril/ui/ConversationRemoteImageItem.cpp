/*
 * Paints a ConversationRemoteImageLoader's image into the item, centred and clipped, either fitted
 * inside the item or filling it. It repaints whenever the loader reports a state change, and draws
 * nothing until that state is loaded.
 */
#include "ConversationRemoteImageItem.h"

#include "ConversationRemoteImageLoader.h"

#include <QPainter>

namespace quorril {

ConversationRemoteImageItem::ConversationRemoteImageItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ConversationRemoteImageItem::setLoader(ConversationRemoteImageLoader *loader)
{
    if (m_loader == loader)
        return;
    // Drops only the connection to the old loader, so a replaced loader no longer triggers
    // repaints.
    disconnect(m_connection);
    m_loader = loader;
    if (loader)
        m_connection = connect(loader, &ConversationRemoteImageLoader::stateChanged, this, [this] { update(); });
    Q_EMIT loaderChanged();
    update();
}

void ConversationRemoteImageItem::setFill(bool fill)
{
    if (m_fill == fill)
        return;
    m_fill = fill;
    Q_EMIT fillChanged();
    update();
}

void ConversationRemoteImageItem::paint(QPainter *painter)
{
    if (!m_loader || m_loader->state() != ConversationRemoteImageLoader::State::loaded)
        return;
    const QImage image = m_loader->image();
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    QSizeF size = image.size();
    // An 800x400 image in a 200x200 item becomes 200x100 when fitted and 400x200 when filling; the
    // clip below cuts off the overflow.
    size.scale(QSizeF(width(), height()), m_fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipRect(QRectF(0, 0, width(), height()));
    painter->drawImage(target, image);
}

} // namespace quorril
