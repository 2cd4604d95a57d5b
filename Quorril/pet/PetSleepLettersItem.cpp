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
constexpr int appearanceSteps = 8;
constexpr int maximumSprites = 96;
// The letters' frame: its centre in the box, 58 pt right and 76 pt up of the box centre.
constexpr QPointF frameCentre(PetFigureRenderer::boxSize / 2 + 58, PetFigureRenderer::boxSize / 2 - 76);

const QColor fill = QColor::fromRgbF(1, 0.82f, 0.22f);
const QColor hardShadow = QColor::fromRgbF(0.24f, 0.12f, 0.06f, 0.9f);
const QColor glow = QColor::fromRgbF(1, 0.72f, 0.12f, 0.7f);
constexpr qreal glowRadius = 5;
constexpr QPointF hardShadowOffset(1.4, 1.4);

qreal progress(int step)
{
    return double(step) / PetSleepLettersItem::stepsPerPeriod;
}
} // namespace

PetSleepLettersItem::PetSleepLettersItem(QQuickItem *parent)
    : PetBoxItem(parent)
{
}

int PetSleepLettersItem::step(double time, int n)
{
    const double cycles = time / period + n / 3.0;
    const double p = cycles - std::floor(cycles);
    return int(std::lround(p * stepsPerPeriod)) % stepsPerPeriod;
}

void PetSleepLettersItem::setTime(double value)
{
    if (m_time == value)
        return;
    bool moved = false;
    for (int n = 0; n < 3; ++n)
        moved = moved || step(value, n) != step(m_time, n);
    m_time = value;
    // Laid out at once: a polish request would cost the window a frame of its own.
    if (moved)
        updatePolish();
    Q_EMIT timeChanged();
}

void PetSleepLettersItem::setAppearance(double value)
{
    if (m_appearance == value)
        return;
    m_appearance = value;
    polish();
    Q_EMIT appearanceChanged();
}

void PetSleepLettersItem::dropImages()
{
    m_sprites.clear();
    m_recent.clear();
    m_spritesDropped = true;
}

PetSleepLettersItem::Sprite PetSleepLettersItem::renderSprite(bool capital, int step, int appearanceStep,
                                                                int leanSteps) const
{
    const qreal p = progress(step);
    const qreal frameScale = 0.8 + 0.2 * appearanceStep / appearanceSteps;
    const qreal lean = leanSteps * leanStep;
    const qreal dpr = devicePixelRatio();
    const qreal factor = dpr * 0.75 * characterScale() * frameScale * (0.68 + 0.62 * p);

    QFont font;
    font.setPixelSize(capital ? 30 : 22);
    font.setWeight(QFont::Black);
    const QString text = capital ? QStringLiteral("Z") : QStringLiteral("z");
    const QFontMetricsF metrics(font);
    // The letter's line box, centred on the origin.
    const QRectF box(-metrics.horizontalAdvance(text) / 2, -metrics.height() / 2, metrics.horizontalAdvance(text),
                     metrics.height());
    QPainterPath glyph;
    glyph.addText(box.left(), box.top() + metrics.ascent(), font, text);

    QTransform toPixels;
    toPixels.rotate(lean);
    toPixels.scale(factor, factor);
    const qreal margin = 3 * glowRadius / 2 + hardShadowOffset.x();
    const QRect bounds = toPixels.mapRect(box.adjusted(-margin, -margin, margin, margin)).toAlignedRect();

    QImage letter(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    letter.fill(Qt::transparent);
    {
        QPainter painter(&letter);
        painter.setRenderHint(QPainter::Antialiasing);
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

    const QPointF centre = frameCentre + frameScale * QPointF(27 * p, -58 * p);
    const QTransform figure = PetFigureRenderer::boxTransform(characterScale(), 0, lean);
    return {PetSprite::nextId(), image, figure.map(centre) * dpr + QPointF(bounds.topLeft())};
}

const PetSleepLettersItem::Sprite &PetSleepLettersItem::sprite(bool capital, int step, int appearanceStep,
                                                                 int leanSteps)
{
    const quint64 key = quint64(capital) | quint64(step) << 1 | quint64(appearanceStep) << 8
                        | quint64(quint32(leanSteps)) << 16;
    m_recent.removeOne(key);
    m_recent.prepend(key);
    auto found = m_sprites.find(key);
    if (found == m_sprites.end())
        found = m_sprites.insert(key, renderSprite(capital, step, appearanceStep, leanSteps));
    while (m_recent.size() > maximumSprites) {
        m_sprites.remove(m_recent.takeLast());
        m_spritesDropped = true;
    }
    return *m_sprites.find(key);
}

void PetSleepLettersItem::updatePolish()
{
    m_shown.clear();
    if (!window())
        return;
    const int appearanceStep = int(std::lround(std::clamp(m_appearance, 0.0, 1.0) * appearanceSteps));
    const qreal dpr = devicePixelRatio();
    const QPointF device = deviceOrigin();
    for (int n = 0; n < 3 && appearanceStep > 0; ++n) {
        const int s = step(m_time, n);
        const qreal opacity = std::min(1.7 * std::sin(M_PI * progress(s)), 1.0) * appearanceStep / appearanceSteps;
        if (opacity <= 0.001)
            continue;
        const Sprite &sprite = this->sprite(n == 2, s, appearanceStep, leanSteps());
        const QPointF topLeft = device + sprite.topLeft;
        const QPointF pixel(std::round(topLeft.x()), std::round(topLeft.y()));
        m_shown << PetSprite{sprite.id, sprite.image, QRectF((pixel - device) / dpr, QSizeF(sprite.image.size()) / dpr),
                             opacity};
    }
    update();
}

QSGNode *PetSleepLettersItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<PetSpriteNode *>(old);
    if (!node)
        node = new PetSpriteNode(window());
    const QPointF shift = QPointF(shiftPixels()) / devicePixelRatio();
    QList<PetSprite> sprites = m_shown;
    for (PetSprite &sprite : sprites)
        sprite.rect.translate(shift);
    node->setSprites(sprites);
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
