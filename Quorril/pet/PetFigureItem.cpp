/*
 * Draws the character as two sprites, the body with its shadow and the eyes, taken from a small
 * cache of posed frames. Setters only schedule a polish. updatePolish() makes the renderer if
 * needed, reduces the pose to a key, and draws a frame for an unseen key. updatePaintNode() then
 * places the newest frame on whole device pixels. A renderer is prepared ahead on a worker thread
 * whenever the artwork, scale or ratio changes, and is used only if scale and ratio still match.
 */
#include "PetFigureItem.h"

#include "PetAssets.h"
#include "PetSpriteNode.h"
#include "foundation/WorkerThread.h"

#include <QQuickWindow>
#include <cmath>

namespace quorril {

namespace {
// Positions are kept to a quarter of a device pixel: the quarter is drawn into the frame, and
// whole pixels are applied when the frame is placed.
constexpr int subpixelSteps = 4;

int floorDiv(int a, int b)
{
    // Division that rounds toward minus infinity for b above zero, where plain / truncates toward
    // zero: -1 and 4 give -1, not 0.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A device position in whole pixels and quarter pixels within the pixel.
struct Snapped {
    QPoint pixel;
    QPoint quarter;
};
Snapped snap(QPointF device)
{
    // For example, x = -0.3 gives qx = lround(-1.2) = -1, pixel floorDiv(-1, 4) = -1 and quarter
    // -1 + 4 = 3. The quarter therefore always lies in 0..3.
    const int qx = int(std::lround(device.x() * subpixelSteps));
    const int qy = int(std::lround(device.y() * subpixelSteps));
    const QPoint pixel(floorDiv(qx, subpixelSteps), floorDiv(qy, subpixelSteps));
    return {pixel, QPoint(qx, qy) - pixel * subpixelSteps};
}
} // namespace

PetFigureItem::PetFigureItem(QQuickItem *parent)
    : PetBoxItem(parent)
{
}

PetFigureItem::~PetFigureItem() = default;

void PetFigureItem::setArtwork(const QVariantMap &artwork)
{
    if (m_artworkMap == artwork)
        return;
    m_artworkMap = artwork;
    dropImages();
    relayout();
    Q_EMIT artworkChanged();
}

void PetFigureItem::setBreathPhase(double value)
{
    if (m_breathPhase == value)
        return;
    m_breathPhase = value;
    relayout();
    Q_EMIT breathChanged();
}

void PetFigureItem::setSleeping(bool value)
{
    if (m_sleeping == value)
        return;
    m_sleeping = value;
    relayout();
    Q_EMIT sleepingChanged();
}

void PetFigureItem::setEyesOpacity(double value)
{
    if (m_eyesOpacity == value)
        return;
    m_eyesOpacity = value;
    // Opacity is applied to the eyes sprite at paint time, so the cached frames stay valid and no
    // polish is needed.
    update();
    Q_EMIT eyesOpacityChanged();
}

int PetFigureItem::breathResolution() const
{
    return PetFigureRenderer::breathResolution(characterScale(), devicePixelRatio());
}

void PetFigureItem::dropImages()
{
    m_renderer.reset();
    m_frames.clear();
    // A renderer is prepared again for the new scale, ratio or artwork. The next polish takes it
    // and waits if it is not done.
    prepareRenderer();
}

void PetFigureItem::componentComplete()
{
    PetBoxItem::componentComplete();
    prepareRenderer();
}

PetFigureArtwork PetFigureItem::artworkPlacement() const
{
    auto size = [this](const char *key) { return m_artworkMap.value(QLatin1String(key)).toSizeF(); };
    return {QImage(),
            QImage(),
            size("sourceOffset"),
            size("maskOffset"),
            size("blinkMaskSize"),
            size("sleepMaskSize"),
            m_artworkMap.value(QStringLiteral("maskFeatherRadius")).toDouble()};
}

// Scaling the artwork and blurring its shadow take several milliseconds: at
// start-up a worker does it while the view loads, so the first frame finds
// the renderer made.
void PetFigureItem::prepareRenderer()
{
    // Resetting first discards a preparation made for an older artwork. So even when this returns
    // early, takePreparedRenderer() hands out no renderer built from earlier inputs.
    m_preparation = {};
    if (!isComponentComplete() || !window() || m_artworkMap.isEmpty())
        return;
    auto pending = [this](const char *key) {
        const QString name = m_artworkMap.value(QLatin1String(key)).toString();
        return name.isEmpty() ? std::shared_future<QImage>() : PetAssets::shared().pending(name);
    };
    // Queued after the decodes it waits for.
    auto make = [artwork = artworkPlacement(), idle = pending("idle"), eyes = pending("eyesClosed"),
                 scale = characterScale(), dpr = devicePixelRatio()]() mutable -> std::unique_ptr<PetFigureRenderer> {
        // A missing artwork is left to the main thread, which draws the fallback symbol.
        bool missing = false;
        auto image = [&missing](const std::shared_future<QImage> &pending) {
            const QImage image = pending.valid() ? pending.get() : QImage();
            // An empty name gives an invalid future and a null image that does not count as
            // missing. Only a decode that found no file makes the worker give up.
            missing |= pending.valid() && image.isNull();
            return image;
        };
        artwork.idle = image(idle);
        artwork.eyesClosed = image(eyes);
        return missing ? nullptr : std::make_unique<PetFigureRenderer>(artwork, scale, dpr);
    };
    m_preparation = {runOnWorkerThread(std::move(make)), characterScale(), devicePixelRatio()};
}

std::unique_ptr<PetFigureRenderer> PetFigureItem::takePreparedRenderer()
{
    // A preparation is used at most once. It is discarded if the scale or ratio changed since it
    // started, and get() waits for the worker if it is still drawing.
    Preparation preparation = std::exchange(m_preparation, {});
    if (!preparation.renderer.valid() || preparation.characterScale != characterScale()
        || preparation.devicePixelRatio != devicePixelRatio())
        return nullptr;
    return preparation.renderer.get();
}

void PetFigureItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    relayout();
}

void PetFigureItem::updatePolish()
{
    if (!window())
        return;
    if (!m_renderer) {
        m_renderer = takePreparedRenderer();
        if (!m_renderer) {
            auto image = [this](const char *key) {
                const QString name = m_artworkMap.value(QLatin1String(key)).toString();
                return name.isEmpty() ? QImage() : PetAssets::shared().image(name);
            };
            PetFigureArtwork artwork = artworkPlacement();
            artwork.idle = image("idle");
            artwork.eyesClosed = image("eyesClosed");
            m_renderer = std::make_unique<PetFigureRenderer>(artwork, characterScale(), devicePixelRatio());
        }
        // The renderer holds its own scaled layers, so the full-size artwork is not needed again
        // until another renderer is made.
        PetAssets::shared().releaseImages();
    }
    const int resolution = breathResolution();
    const Snapped origin = snap(deviceOrigin());
    // Breath is counted in levels, one per device pixel of rise. With a resolution of 3, phases
    // 0.5 and 0.6 give lround(1.5) = lround(1.8) = 2, so they share one frame.
    const Key key{int(std::lround(m_breathPhase * resolution)), leanSteps(), m_sleeping,
                  origin.quarter.x(), origin.quarter.y()};
    const auto found = std::find_if(m_frames.begin(), m_frames.end(), [&](const Entry &e) { return e.key == key; });
    if (found == m_frames.begin() && found != m_frames.end())
        return; // already shown
    if (found != m_frames.end()) {
        // A hit moves to the front, which keeps the list in order of use, so the trim below drops
        // the least recently used poses.
        m_frames.move(found - m_frames.begin(), 0);
    } else {
        // The pose is rebuilt from the key rather than from the raw values, so every frame under
        // one key is drawn the same way.
        const PetFigurePose pose{double(key.breathLevel) / resolution, key.leanSteps * leanStep, key.sleepWindow,
                                 QPointF(origin.quarter) / subpixelSteps};
        // Called from the GUI thread, Qt splits a turned drawing over its thread
        // pool; for an image this small the hand-offs cost more CPU and time than
        // the drawing. On a pool thread Qt draws it in one piece.
        PetFigureFrame frame =
            runOnWorkerThread([renderer = m_renderer.get(), pose] { return renderer->render(pose); }, FreedMemory::keep)
                .get();
        m_frames.prepend({key, std::move(frame), PetSprite::nextId(), PetSprite::nextId()});
        while (m_frames.size() > maximumCachedPoses)
            m_frames.removeLast();
    }
    // Asleep the figure holds one pose for as long as it sleeps, often hours:
    // the awake poses are let go and drawn again after it wakes.
    if (key.sleepWindow)
        m_frames.resize(1);
}

QSGNode *PetFigureItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<PetSpriteNode *>(old);
    if (!node)
        node = new PetSpriteNode(window());
    QList<PetSprite> sprites;
    QSet<quint64> live;
    for (const Entry &entry : std::as_const(m_frames))
        live << entry.baseId << entry.eyesId;
    if (!m_frames.isEmpty()) {
        const qreal dpr = devicePixelRatio();
        const QPointF device = deviceOrigin();
        const QPoint pixel = snap(device).pixel + shiftPixels();
        auto place = [&](const QImage &image, QPoint origin) {
            // The sprite's place is whole pixels plus the frame's origin, taken back to item
            // units, so its corner lands on a whole device pixel in the scene. For example, at
            // ratio 2 with device x 10.3 and origin -40: x = (10 - 40 - 10.3) / 2 = -20.15, which
            // maps to scene pixel -30.
            return QRectF((QPointF(pixel + origin) - device) / dpr, QSizeF(image.size()) / dpr);
        };
        const Entry &shown = m_frames.first();
        sprites << PetSprite{shown.baseId, shown.frame.base, place(shown.frame.base, shown.frame.baseOrigin), 1.0}
                << PetSprite{shown.eyesId, shown.frame.eyes, place(shown.frame.eyes, shown.frame.eyesOrigin),
                             m_eyesOpacity};
    }
    node->setSprites(sprites);
    node->retainOnly(live);
    return node;
}

} // namespace quorril
