/*
 * Animates the character's pose as four eased transitions: sleep, look X, look Y and blink. Each
 * is sampled against the injected clock. Setters retarget a transition from its current value; a
 * single-shot timer then calls step(), which commits the sampled values, emits changed() and
 * schedules the next frame. nextFrame() keeps the timer running while sleep or blink changes, and
 * during a turn alone it skips frames whose drawn lean steps and device pixels would not change.
 */
#include "PetPose.h"

#include "foundation/Clock.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace quorril {

PetPose::PetPose(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_frameTimer(clock->createTimer(this))
{
    m_frameTimer->setSingleShot(true);
    connect(m_frameTimer, &ClockTimer::timeout, this, &PetPose::step);
}

double PetPose::eased(Curve curve, double progress)
{
    const double t = std::clamp(progress, 0.0, 1.0);
    switch (curve) {
    case Curve::easeOut:
        return 1 - (1 - t) * (1 - t);
    case Curve::easeIn:
        return t * t;
    case Curve::easeInOut:
        // For easeInOut, t = 0.25 gives 2 * 0.0625 = 0.125 and t = 0.75 gives 1 - 0.25 / 2 =
        // 0.875.
        return t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    }
    return t;
}

PetPose::Values PetPose::at(QSizeF look, double sleepAmount)
{
    const double lookLean = leanPerLook * look.width();
    const double lookShiftX = shiftXPerLook * look.width();
    const double lookShiftY = shiftYPerLook * look.height();
    // The look pose is blended towards the sleep pose. For example, look width 1 at sleepAmount
    // 0.5 gives lean 0.55 + (-2.2 - 0.55) * 0.5 = -0.825, and at sleepAmount 1 the lean is -2.2,
    // shiftX 0 and shiftY 2.
    return {lookLean + (sleepLean - lookLean) * sleepAmount, lookShiftX * (1 - sleepAmount),
            lookShiftY + (sleepDrop - lookShiftY) * sleepAmount};
}

double PetPose::Transition::valueAt(qint64 ms) const
{
    // A zero or negative duration jumps straight to the target.
    if (durationMs <= 0 || isDone(ms))
        return to;
    return from + (to - from) * eased(curve, double(ms - startMs) / durationMs);
}

qint64 PetPose::nowMs() const
{
    return m_clock->now().toMSecsSinceEpoch();
}

PetPose::Values PetPose::valuesAt(qint64 ms) const
{
    return at(QSizeF(m_lookX.valueAt(ms), m_lookY.valueAt(ms)), m_sleep.valueAt(ms));
}

PetPose::Drawn PetPose::drawn(const Values &values) const
{
    // For example, lean 0.12 at a step of 0.05 gives lround(2.4) = 2 steps, and shiftX 1.3 at
    // pixel ratio 2 gives 3 pixels.
    return {std::lround(values.lean / drawnLeanStep), qRound(values.shiftX * m_pixelRatio),
            qRound(values.shiftY * m_pixelRatio)};
}

bool PetPose::isMoving() const
{
    return m_frameTimer->isActive();
}

std::optional<qint64> PetPose::nextFrame(qint64 now) const
{
    // Sleep and blink change what is drawn in every frame.
    if (!m_sleep.isDone(now) || !m_blink.isDone(now))
        return now + frameMs;
    if (m_lookX.isDone(now) && m_lookY.isDone(now))
        return std::nullopt;
    // A turn alone: the first frame that draws another step, else its last one.
    const Drawn shown = drawn(m_values);
    // The loop ends because each look transition is done once its duration has passed.
    for (qint64 ms = now + frameMs;; ms += frameMs) {
        if ((m_lookX.isDone(ms) && m_lookY.isDone(ms)) || drawn(valuesAt(ms)) != shown)
            return ms;
    }
}

void PetPose::retarget(Transition &transition, double to, int durationMs, Curve curve)
{
    // An unchanged target keeps the running transition, so repeated calls do not restart it.
    if (transition.to == to)
        return;
    // A change in the middle of a move starts from where the pose is now.
    const qint64 now = nowMs();
    transition = {transition.valueAt(now), to, now, durationMs, curve};
    // The new move may need a frame sooner than the one already due; one
    // without a duration is shown in the next frame.
    const qint64 next = nextFrame(now).value_or(now + frameMs);
    // A frame already due earlier is kept, and one due later is brought forward.
    if (!m_frameTimer->isActive() || next < m_nextFrameMs) {
        m_nextFrameMs = next;
        m_frameTimer->start(std::chrono::milliseconds(next - now));
    }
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

void PetPose::setBlinking(bool closed, int durationMs)
{
    retarget(m_blink, closed ? 1 : 0, durationMs, closed ? Curve::easeOut : Curve::easeIn);
}

void PetPose::step()
{
    const qint64 now = nowMs();
    // Sleep and blink amounts are published raw; lean and shift come from at() blended with the
    // animated sleep amount.
    m_sleepAmount = m_sleep.valueAt(now);
    m_blinkAmount = m_blink.valueAt(now);
    m_values = valuesAt(now);
    // With nothing left to animate, the timer stays stopped, but this last frame still emits
    // changed().
    if (const std::optional<qint64> next = nextFrame(now)) {
        m_nextFrameMs = *next;
        m_frameTimer->start(std::chrono::milliseconds(*next - now));
    }
    Q_EMIT changed();
}

} // namespace quorril
