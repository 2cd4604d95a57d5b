/*
 * Paints the breathing aura from cached images, one per breath level. While breathing, an endless
 * animation calls step() on each animation frame. step() reads the clock and maps it through the
 * sine breath curve to a level, and only a change of level emits breathChanged and schedules a
 * repaint. paint() draws the current level's cached image, painting it first when it is missing or
 * when the size or pixel ratio has changed.
 */
#include "MeditationAuraItem.h"

#include "foundation/Clock.h"
#include "foundation/JsonCoding.h"

#include <QAbstractAnimation>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>
#include <functional>

namespace quorril {

namespace {

// Clock set by tests and shared by every aura item; null means the system clock.
Clock *g_clock = nullptr;

Clock &auraClock() { return g_clock ? *g_clock : Clock::system(); }

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

const QColor kBronze = QColor::fromRgbF(0.50f, 0.31f, 0.17f);
const QColor kBronzeHighlight = QColor::fromRgbF(0.68f, 0.47f, 0.27f);

// Clamps b to [0, 1] and rounds to the nearest of the 21 levels: 0.35 × 20 = 7, so rest is level
// 7.
int levelOf(double b) { return int(std::lround(std::clamp(b, 0.0, 1.0) * (MeditationAuraItem::levelCount - 1))); }

// An endless animation that only calls back: it advances on the thread's
// animation driver, in the same frames as the window's other animations.
class Steps final : public QAbstractAnimation {
public:
    explicit Steps(std::function<void()> step) : m_step(std::move(step)) {}
    // A duration of -1 makes the animation run until it is stopped.
    int duration() const override { return -1; }

protected:
    // The time is ignored; step() reads the clock itself.
    void updateCurrentTime(int) override { m_step(); }

private:
    std::function<void()> m_step;
};

} // namespace

void MeditationAuraItem::setClock(Clock *clock) { g_clock = clock; }

MeditationAuraItem::MeditationAuraItem(QQuickItem *parent)
    : QQuickPaintedItem(parent)
    , m_level(levelOf(restingBreath))
    , m_steps(std::make_unique<Steps>([this] { step(); }))
{
    setImplicitSize(160, 160);
}

MeditationAuraItem::~MeditationAuraItem() = default;

double MeditationAuraItem::breathAt(double secondsSinceReference)
{
    // sin(t·π/3.8) repeats every 7.6 s and is shifted and halved into [0, 1]; at t = 0 the breath
    // is 0.5.
    return (std::sin(secondsSinceReference * M_PI / 3.8) + 1) / 2;
}

bool MeditationAuraItem::isAnimating() const { return m_steps->state() == QAbstractAnimation::Running; }

void MeditationAuraItem::setBreathing(bool breathing)
{
    if (breathing == m_breathing)
        return;
    m_breathing = breathing;
    if (breathing) {
        // Steps once first, so the level is right before the first animation frame.
        step();
        m_steps->start();
    } else {
        m_steps->stop();
        // Returns to level 7 before the images are dropped, so the image kept is the resting one.
        setLevel(levelOf(restingBreath));
        // At rest one level is shown; the others go until the next breath.
        for (int level = 0; level < levelCount; ++level) {
            if (level != m_level)
                m_levels[size_t(level)] = QImage();
        }
    }
    Q_EMIT breathingChanged();
}

void MeditationAuraItem::step() { setLevel(levelOf(breathAt(Json::toReferenceSeconds(auraClock().now())))); }

void MeditationAuraItem::setLevel(int level)
{
    if (level == m_level)
        return;
    m_level = level;
    Q_EMIT breathChanged();
    update();
}

const QImage &MeditationAuraItem::levelImage(int level, qreal devicePixelRatio)
{
    QImage &image = m_levels[size_t(level)];
    const QSize pixels = (size() * devicePixelRatio).toSize();
    // A resize or a change of pixel ratio repaints the level.
    if (image.size() != pixels || image.devicePixelRatio() != devicePixelRatio) {
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(devicePixelRatio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // level / 20 turns the index back into b; level 7 gives 0.35.
        paintLevel(&painter, double(level) / (levelCount - 1));
    }
    return image;
}

void MeditationAuraItem::paint(QPainter *painter)
{
    // Before the item is in a window, the ratio is taken as 1.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    painter->drawImage(QPointF(0, 0), levelImage(m_level, ratio));
}

void MeditationAuraItem::paintLevel(QPainter *painter, double b) const
{
    const QPointF centre(width() / 2, height() / 2);
    painter->setRenderHint(QPainter::Antialiasing);

    // Glow.
    const double glowRadius = (132 + 22 * b) / 2;
    // The gradient's radius stays at 78 while the ellipse's runs from 66 to 77, so the drawn edge
    // falls just inside the transparent end. Its stops are fractions of 78, the first at 4 px.
    QRadialGradient glow(centre, 78);
    glow.setColorAt(4.0 / 78, withAlpha(kBronzeHighlight, 0.14 + 0.16 * b));
    glow.setColorAt(0.5, withAlpha(kBronze, 0.025 + 0.055 * b));
    glow.setColorAt(1, Qt::transparent);
    painter->setPen(Qt::NoPen);
    painter->setBrush(glow);
    painter->drawEllipse(centre, glowRadius, glowRadius);
    painter->setBrush(Qt::NoBrush);

    // Halo, scaled with the breath; its blur is a few fainter, wider strokes.
    const double scale = 0.94 + 0.13 * b;
    const double haloRadius = 70 * scale;
    const double blur = 0.4 + 0.8 * b;
    const QColor halo = withAlpha(kBronzeHighlight, 0.05 + 0.12 * b);
    // Pass 2 is drawn first: the widest and faintest stroke lies underneath. Each pass has the
    // halo's alpha divided by pass + 1; pass 0 is the 1.2-wide stroke at full alpha.
    for (int pass = 2; pass >= 0; --pass) {
        QPen pen(withAlpha(halo, halo.alphaF() / (pass + 1)), 1.2 + 2 * blur * pass);
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        painter->drawEllipse(centre, haloRadius, haloRadius);
    }

    // Track.
    painter->setPen(QPen(withAlpha(kBronze, 0.12), 1));
    // The track has a fixed radius and does not breathe.
    painter->drawEllipse(centre, 66, 66);
}

} // namespace quorril
