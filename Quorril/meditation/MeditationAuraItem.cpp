#include "MeditationAuraItem.h"

#include "foundation/Clock.h"
#include "foundation/JsonCoding.h"

#include <QConicalGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace quorril {

namespace {

Clock *g_clock = nullptr;

Clock &auraClock() { return g_clock ? *g_clock : Clock::system(); }

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

const QColor kBronze = QColor::fromRgbF(0.50f, 0.31f, 0.17f);
const QColor kBronzeHighlight = QColor::fromRgbF(0.68f, 0.47f, 0.27f);

} // namespace

void MeditationAuraItem::setClock(Clock *clock) { g_clock = clock; }

MeditationAuraItem::MeditationAuraItem(QQuickItem *parent)
    : WorkerPaintedItem(parent)
    , m_timer(auraClock().createTimer(this))
{
    setImplicitSize(160, 160);
    setAntialiasing(true);
    connect(m_timer, &ClockTimer::timeout, this, &MeditationAuraItem::tick);
}

double MeditationAuraItem::breathAt(double secondsSinceReference)
{
    return (std::sin(secondsSinceReference * M_PI / 3.8) + 1) / 2;
}

bool MeditationAuraItem::isAnimating() const { return m_timer->isActive(); }

void MeditationAuraItem::setProgress(double progress)
{
    if (qFuzzyCompare(progress, m_progress))
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
    update();
}

void MeditationAuraItem::setBreathing(bool breathing)
{
    if (breathing == m_breathing)
        return;
    m_breathing = breathing;
    if (breathing) {
        m_timer->start(std::chrono::milliseconds(frameIntervalMs));
        tick();
    } else {
        m_timer->stop();
        m_breath = restingBreath;
        Q_EMIT breathChanged();
        update();
    }
    Q_EMIT breathingChanged();
}

void MeditationAuraItem::tick()
{
    m_breath = breathAt(Json::toReferenceSeconds(auraClock().now()));
    Q_EMIT breathChanged();
    update();
}

void MeditationAuraItem::paintContent(QPainter *painter)
{
    const double b = m_breath;
    const QPointF centre(width() / 2, height() / 2);
    painter->setRenderHint(QPainter::Antialiasing);

    // Glow.
    const double glowRadius = (132 + 22 * b) / 2;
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
    for (int pass = 2; pass >= 0; --pass) {
        QPen pen(withAlpha(halo, halo.alphaF() / (pass + 1)), 1.2 + 2 * blur * pass);
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        painter->drawEllipse(centre, haloRadius, haloRadius);
    }

    // Track.
    painter->setPen(QPen(withAlpha(kBronze, 0.12), 1));
    painter->drawEllipse(centre, 66, 66);

    // Progress ring from the top, clockwise.
    const double progress = std::clamp(m_progress, 0.0, 1.0);
    QConicalGradient ring(centre, 90);
    ring.setColorAt(0, withAlpha(kBronze, 0.42));
    ring.setColorAt(0.5, kBronzeHighlight);
    ring.setColorAt(1, withAlpha(kBronze, 0.42));
    QPen ringPen(QBrush(ring), 2);
    ringPen.setCapStyle(Qt::RoundCap);
    painter->setPen(ringPen);
    const QRectF box(centre.x() - 66, centre.y() - 66, 132, 132);
    painter->drawArc(box, 90 * 16, -int(std::lround(progress * 360 * 16)));
}

} // namespace quorril
