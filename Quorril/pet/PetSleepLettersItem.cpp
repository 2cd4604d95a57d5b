/*
 * Draws the three rising z letters as one pre-rendered sprite per combination of letter steps,
 * appearance step and lean. setTime relayouts only when some letter's quantised step changes.
 * updatePolish takes the current frame from a cache that keeps at most 2 × stepsPerPeriod frames,
 * dropping the least recently used, and places it on a whole device pixel. updatePaintNode hands
 * the placed sprite, shifted, to a PetSpriteNode. After an eviction or dropImages, it also tells
 * the node to free the textures of ids the cache no longer holds. Each letter is its glyph over a
 * hard shadow, laid on a blurred glow silhouette.
 */
#include "PetSleepLettersItem.h"

#include "PetFigureRenderer.h"
#include "PetImageEffects.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <cmath>

namespace quorril {

namespace {
// Appearance is quantised to eight steps, so 0..1 becomes 0..8; step 0 draws nothing.
constexpr int appearanceSteps = 8;
// A period's frames, for two appearances or leans.
constexpr int maximumFrames = 2 * PetSleepLettersItem::stepsPerPeriod;
// The letters' frame: its centre in the box, 58 pt right and 76 pt up of the box centre.
constexpr QPointF frameCentre(PetFigureRenderer::boxSize / 2 + 58, PetFigureRenderer::boxSize / 2 - 76);

const QColor fill = QColor::fromRgbF(1, 0.82f, 0.22f);
const QColor hardShadow = QColor::fromRgbF(0.24f, 0.12f, 0.06f, 0.9f);
const QColor glow = QColor::fromRgbF(1, 0.72f, 0.12f, 0.7f);
constexpr qreal glowRadius = 5;
constexpr QPointF hardShadowOffset(1.4, 1.4);

qreal progress(int step)
{
    // Step is 0..stepsPerPeriod−1, so progress runs from 0 up to just below 1.
    return double(step) / PetSleepLettersItem::stepsPerPeriod;
}

qreal letterOpacity(int step, int appearanceStep)
{
    // Opacity follows a half sine over the period, boosted by 1.7 and capped at 1, then scaled by
    // appearance. Example: progress 1/3 gives 1.7 × 0.866 = 1.47, capped to 1; progress 0 gives 0,
    // so the letter is hidden.
    return std::min(1.7 * std::sin(M_PI * progress(step)), 1.0) * appearanceStep / appearanceSteps;
}
} // namespace

PetSleepLettersItem::PetSleepLettersItem(QQuickItem *parent)
    : PetBoxItem(parent)
{
}

int PetSleepLettersItem::step(double time, int n)
{
    // Letter n is shifted by n thirds of a period; subtracting the floor keeps only the fraction
    // in [0, 1), also for negative times.
    const double cycles = time / period + n / 3.0;
    const double p = cycles - std::floor(cycles);
    // A fraction close to 1 rounds to stepsPerPeriod itself, and the modulo wraps it back to step
    // 0.
    return int(std::lround(p * stepsPerPeriod)) % stepsPerPeriod;
}

void PetSleepLettersItem::setTime(double value)
{
    if (m_time == value)
        return;
    bool moved = false;
    // Only a change in one of the three letters' steps triggers relayout, so most time updates
    // cost no polish.
    for (int n = 0; n < 3; ++n)
        moved = moved || step(value, n) != step(m_time, n);
    m_time = value;
    if (moved)
        relayout();
    Q_EMIT timeChanged();
}

void PetSleepLettersItem::setAppearance(double value)
{
    if (m_appearance == value)
        return;
    m_appearance = value;
    // Any appearance change relayouts, since opacity and scale depend on it.
    relayout();
    Q_EMIT appearanceChanged();
}

void PetSleepLettersItem::dropImages()
{
    m_sprites.clear();
    m_recent.clear();
    // The flag makes the next paint update prune the node's textures to match the now-empty cache.
    m_spritesDropped = true;
}

PetSleepLettersItem::Sprite PetSleepLettersItem::renderLetter(bool capital, int step, int appearanceStep,
                                                                int leanSteps) const
{
    const qreal p = progress(step);
    // The frame grows from 0.8 at the first appearance step to 1.0 when fully shown.
    const qreal frameScale = 0.8 + 0.2 * appearanceStep / appearanceSteps;
    const qreal lean = leanSteps * leanStep;
    const qreal dpr = devicePixelRatio();
    // Device pixels per font unit: the ratio, 0.75, the character scale, the appearance scale and
    // a rise growth from 0.68 to 1.30. Example: at progress 0.5 the growth term is 0.99.
    const qreal factor = dpr * 0.75 * characterScale() * frameScale * (0.68 + 0.62 * p);

    QFont font;
    // Letter 2 is the capital and is drawn larger than the two lowercase ones.
    font.setPixelSize(capital ? 30 : 22);
    font.setWeight(QFont::Black);
    const QString text = capital ? QStringLiteral("Z") : QStringLiteral("z");
    const QFontMetricsF metrics(font);
    // The letter's line box, centred on the origin.
    const QRectF box(-metrics.horizontalAdvance(text) / 2, -metrics.height() / 2, metrics.horizontalAdvance(text),
                     metrics.height());
    QPainterPath glyph;
    // addText takes a baseline, so top plus ascent places the line box centred on the origin.
    glyph.addText(box.left(), box.top() + metrics.ascent(), font, text);

    QTransform toPixels;
    toPixels.rotate(lean);
    toPixels.scale(factor, factor);
    // The margin, in font units before scaling, leaves room for the glow (1.5 × its radius) and
    // the hard shadow's offset.
    const qreal margin = 3 * glowRadius / 2 + hardShadowOffset.x();
    // mapRect gives the bounding box of the rotated and scaled rectangle, widened to whole pixels.
    const QRect bounds = toPixels.mapRect(box.adjusted(-margin, -margin, margin, margin)).toAlignedRect();

    QImage letter(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    letter.fill(Qt::transparent);
    {
        QPainter painter(&letter);
        painter.setRenderHint(QPainter::Antialiasing);
        // Shifting by the bounds' top-left puts the transformed glyph inside the image; the lean
        // and scale are then applied on top.
        painter.translate(-bounds.topLeft());
        painter.setTransform(toPixels, true);
        painter.fillPath(glyph.translated(hardShadowOffset), hardShadow);
        painter.fillPath(glyph, fill);
    }
    // The glow surrounds the letter and its hard shadow.
    QImage image = PetImageEffects::blurred(PetImageEffects::silhouette(letter, glow), glowRadius / 2 * factor);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, letter);
    }

    // Over one period the letter drifts 27 pt right and 58 pt up from the frame centre, scaled
    // with the frame.
    const QPointF centre = frameCentre + frameScale * QPointF(27 * p, -58 * p);
    const QTransform figure = PetFigureRenderer::boxTransform(characterScale(), 0, lean);
    // The top-left is the letter centre mapped through the character box, converted to device
    // pixels, plus the bounds' offset from the glyph origin.
    return {PetSprite::nextId(), image, figure.map(centre) * dpr + QPointF(bounds.topLeft())};
}

PetSleepLettersItem::Sprite PetSleepLettersItem::renderFrame(const Steps &steps, int appearanceStep,
                                                               int leanSteps) const
{
    struct Placed {
        QImage image;
        QPoint topLeft;
        qreal opacity;
    };
    QList<Placed> letters;
    QRect extent;
    for (int n = 0; n < 3; ++n) {
        // Letters that are practically invisible are skipped, so they neither render nor widen the
        // frame.
        const qreal shown = letterOpacity(steps[n], appearanceStep);
        if (shown <= 0.001)
            continue;
        const Sprite letter = renderLetter(n == 2, steps[n], appearanceStep, leanSteps);
        const QPoint topLeft(qRound(letter.topLeft.x()), qRound(letter.topLeft.y()));
        // Each letter's position is rounded to whole pixels before the union, so the composed
        // frame keeps them pixel-aligned.
        extent |= QRect(topLeft, letter.image.size());
        letters << Placed{letter.image, topLeft, shown};
    }
    // When no letter shows, a default sprite with a null image and id 0 is returned.
    if (extent.isEmpty())
        return {};
    QImage image(extent.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (const Placed &letter : std::as_const(letters)) {
        painter.setOpacity(letter.opacity);
        painter.drawImage(letter.topLeft - extent.topLeft(), letter.image);
    }
    // Each rendered frame gets a fresh id, so the node uploads its texture once and reuses it
    // while the frame stays cached.
    return {PetSprite::nextId(), image, QPointF(extent.topLeft())};
}

const PetSleepLettersItem::Sprite &PetSleepLettersItem::frame(const Steps &steps, int appearanceStep, int leanSteps)
{
    // Steps and appearance step take 4 bits each, so each must stay below 16. Lean goes through
    // quint32, so a negative lean fills bits 16–47 instead of sign-extending over the lower
    // fields.
    const quint64 key = quint64(steps[0]) | quint64(steps[1]) << 4 | quint64(steps[2]) << 8
                        | quint64(appearanceStep) << 12 | quint64(quint32(leanSteps)) << 16;
    // Moving the key to the front marks it most recently used.
    m_recent.removeOne(key);
    m_recent.prepend(key);
    auto found = m_sprites.find(key);
    if (found == m_sprites.end())
        found = m_sprites.insert(key, renderFrame(steps, appearanceStep, leanSteps));
    // Least recently used frames are evicted until the cap holds; the flag lets the node free
    // their textures.
    while (m_recent.size() > maximumFrames) {
        m_sprites.remove(m_recent.takeLast());
        m_spritesDropped = true;
    }
    // The current key sits at the front and is never evicted; it is looked up again because
    // inserting or removing may invalidate the earlier iterator.
    return *m_sprites.find(key);
}

void PetSleepLettersItem::updatePolish()
{
    m_shown.clear();
    // Without a window there is no pixel ratio or device origin, so nothing is shown.
    if (!window())
        return;
    // Example: appearance 0.3 gives lround(2.4) = 2 appearance steps.
    const int appearanceStep = int(std::lround(std::clamp(m_appearance, 0.0, 1.0) * appearanceSteps));
    if (appearanceStep > 0) {
        const Sprite &frame = this->frame({step(m_time, 0), step(m_time, 1), step(m_time, 2)}, appearanceStep,
                                          leanSteps());
        if (!frame.image.isNull()) {
            const qreal dpr = devicePixelRatio();
            const QPointF device = deviceOrigin();
            const QPointF topLeft = device + frame.topLeft;
            // Rounding happens in absolute device coordinates, so the sprite lands on a whole
            // pixel; the rect is then expressed back in item units.
            const QPointF pixel(std::round(topLeft.x()), std::round(topLeft.y()));
            m_shown << PetSprite{frame.id, frame.image,
                                 QRectF((pixel - device) / dpr, QSizeF(frame.image.size()) / dpr)};
        }
    }
}

QSGNode *PetSleepLettersItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<PetSpriteNode *>(old);
    if (!node)
        node = new PetSpriteNode(window());
    // The shift is added only at paint time, so a shift change needs no new polish or frame.
    const QPointF shift = QPointF(shiftPixels()) / devicePixelRatio();
    QList<PetSprite> sprites = m_shown;
    for (PetSprite &sprite : sprites)
        sprite.rect.translate(shift);
    node->setSprites(sprites);
    // Pruning runs only after the cache lost sprites, keeping textures for every id still cached.
    if (m_spritesDropped) {
        QSet<quint64> live;
        for (const Sprite &sprite : std::as_const(m_sprites))
            live << sprite.id;
        node->retainOnly(live);
        m_spritesDropped = false;
    }
    return node;
}

} // namespace quorril
