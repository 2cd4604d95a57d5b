#include "PetPose.h"

#include "foundation/Clock.h"

#include <QDateTime>
#include <algorithm>

namespace quorril {

PetPose::PetPose(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_frameTimer(clock->createTimer(this))
{
    m_frameTimer->setSingleShot(false);
    connect(m_frameTimer, &ClockTimer::timeout, this, &PetPose::step);
}

double PetPose::eased(Curve curve, double progress)
{
    const double t = std::clamp(progress, 0.0, 1.0);
    switch (curve) {
    case Curve::easeOut:
        return 1 - (1 - t) * (1 - t);
    case Curve::easeInOut:
        return t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    }
    return t;
}

PetPose::Values PetPose::at(QSizeF look, double sleepAmount)
{
    const double lookLean = leanPerLook * look.width();
    const double lookShiftX = shiftXPerLook * look.width();
    const double lookShiftY = shiftYPerLook * look.height();
    return {lookLean + (sleepLean - lookLean) * sleepAmount, lookShiftX * (1 - sleepAmount),
            lookShiftY + (sleepDrop - lookShiftY) * sleepAmount};
}

double PetPose::Transition::valueAt(qint64 ms) const
{
    if (durationMs <= 0 || isDone(ms))
        return to;
    return from + (to - from) * eased(curve, double(ms - startMs) / durationMs);
}

qint64 PetPose::nowMs() const
{
    return m_clock->now().toMSecsSinceEpoch();
}

bool PetPose::isMoving() const
{
    return m_frameTimer->isActive();
}

void PetPose::retarget(Transition &transition, double to, int durationMs, Curve curve)
{
    if (transition.to == to)
        return;
    // A change in the middle of a move starts from where the pose is now.
    const qint64 now = nowMs();
    transition = {transition.valueAt(now), to, now, durationMs, curve};
    if (!m_frameTimer->isActive())
        m_frameTimer->start(std::chrono::milliseconds(frameMs));
}

void PetPose::setSleeping(bool sleeping)
{
    retarget(m_sleep, sleeping ? 1 : 0, sleeping ? fallAsleepMs : wakeMs,
             sleeping ? Curve::easeInOut : Curve::easeOut);
}

void PetPose::setLookOffset(QSizeF look)
{
    retarget(m_lookX, look.width(), turnMs, Curve::easeInOut);
    retarget(m_lookY, look.height(), turnMs, Curve::easeInOut);
}

void PetPose::step()
{
    const qint64 now = nowMs();
    m_sleepAmount = m_sleep.valueAt(now);
    m_values = at(QSizeF(m_lookX.valueAt(now), m_lookY.valueAt(now)), m_sleepAmount);
    if (m_sleep.isDone(now) && m_lookX.isDone(now) && m_lookY.isDone(now))
        m_frameTimer->stop();
    Q_EMIT changed();
}

} // namespace quorril
