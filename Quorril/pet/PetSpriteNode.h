#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSGNode>
#include <QSet>

class QQuickWindow;
class QSGTexture;

namespace quorril {

// A pre-rendered image and where it goes, in item coordinates. Images are
// drawn untransformed, so `rect` should be the image's size in device pixels
// divided by the device pixel ratio, at a whole-pixel position.
struct PetSprite {
    quint64 id = 0; // the texture is uploaded once per id
    QImage image;
    QRectF rect;
    qreal opacity = 1;

    static quint64 nextId();
};

// Scene-graph node drawing a few sprites. Textures are kept by sprite id so
// that a repeating animation uploads each frame once. It is an (identity)
// transform node because the software renderer places nodes added later by
// the state it recorded for their parent, which it records only for
// transform, clip and opacity nodes.
class PetSpriteNode final : public QSGTransformNode {
public:
    explicit PetSpriteNode(QQuickWindow *window);
    ~PetSpriteNode() override;

    void setSprites(const QList<PetSprite> &sprites);
    // Frees the textures of sprites whose ids are not in `ids`.
    void retainOnly(const QSet<quint64> &ids);

private:
    QSGTexture *texture(const PetSprite &sprite);

    QQuickWindow *m_window;
    QHash<quint64, QSGTexture *> m_textures;
};

} // namespace quorril
