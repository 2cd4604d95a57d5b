/*
 * Draws sprites as textured image nodes, each under its own opacity node, and keeps their textures
 * in a map keyed by sprite id. setSprites reuses existing child pairs in order, updating only the
 * texture, rect or opacity that changed, and deletes the surplus. texture() uploads an image the
 * first time its id appears. retainOnly frees textures whose ids the caller no longer keeps,
 * except those a child still shows. The node owns every texture, and the destructor frees them
 * all.
 */
#include "PetSpriteNode.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <atomic>

namespace quorril {

quint64 PetSprite::nextId()
{
    // The counter is atomic and pre-incremented, so ids start at 1 and never repeat within a run;
    // 0 stays free for the default sprite.
    static std::atomic<quint64> counter{0};
    return ++counter;
}

PetSpriteNode::PetSpriteNode(QQuickWindow *window)
    : m_window(window)
{
}

PetSpriteNode::~PetSpriteNode()
{
    // The child image nodes, deleted after this, do not own their textures.
    qDeleteAll(m_textures);
}

QSGTexture *PetSpriteNode::texture(const PetSprite &sprite)
{
    // operator[] inserts a null entry for a new id, which is then filled by one upload.
    QSGTexture *&texture = m_textures[sprite.id];
    if (!texture)
        texture = m_window->createTextureFromImage(sprite.image);
    return texture;
}

void PetSpriteNode::setSprites(const QList<PetSprite> &sprites)
{
    // One opacity node holding one image node per shown sprite, reused in
    // order; a new image node gets its texture before it joins the tree.
    QSGNode *child = firstChild();
    for (const PetSprite &sprite : sprites) {
        // Null images and invisible sprites are skipped without using up a child slot.
        if (sprite.image.isNull() || sprite.opacity <= 0)
            continue;
        QSGTexture *texture = this->texture(sprite);
        auto *opacity = static_cast<QSGOpacityNode *>(child);
        if (!opacity) {
            opacity = new QSGOpacityNode;
            opacity->setFlag(QSGNode::OwnedByParent);
            QSGImageNode *image = m_window->createImageNode();
            // Textures belong to m_textures, so an image node can switch between cached frames
            // without freeing anything.
            image->setOwnsTexture(false);
            image->setFiltering(QSGTexture::Nearest);
            image->setFlag(QSGNode::OwnedByParent);
            image->setTexture(texture);
            opacity->appendChildNode(image);
        }
        auto *image = static_cast<QSGImageNode *>(opacity->firstChild());
        if (image->texture() != texture)
            image->setTexture(texture);
        image->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
        if (image->rect() != sprite.rect)
            image->setRect(sprite.rect);
        if (opacity->opacity() != sprite.opacity)
            opacity->setOpacity(sprite.opacity);
        // Only a newly made opacity node is appended; a reused one is already in the tree.
        if (!child)
            appendChildNode(opacity);
        child = opacity->nextSibling();
    }
    // Children left over from an earlier, longer list are removed and deleted together with their
    // image nodes.
    while (child) {
        QSGNode *next = child->nextSibling();
        removeChildNode(child);
        delete child;
        child = next;
    }
}

void PetSpriteNode::retainOnly(const QSet<quint64> &ids)
{
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        // A texture still shown stays until its node shows another one.
        bool shown = false;
        for (QSGNode *child = firstChild(); child && !shown; child = child->nextSibling())
            shown = static_cast<QSGImageNode *>(child->firstChild())->texture() == it.value();
        if (shown) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_textures.erase(it);
    }
}

} // namespace quorril
