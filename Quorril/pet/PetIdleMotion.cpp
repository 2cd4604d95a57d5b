/*
 * Two single-shot timers on the injected clock drive the idle motion. breathe() samples a sine
 * breath phase, publishes it only when its quantised level changes, and rearms for the next 1/24 s
 * frame at which the level differs. tickLetters() publishes the letters' time snapped to whole
 * steps and rearms for the next step. Both derive time from the clock's milliseconds since
 * 2001-01-01 UTC, so equal clock readings always give equal phases.
 */
#include "PetIdleMotion.h"

#include "foundation/Clock.h"

#include <QDateTime>
#include <cmath>

namespace quorril {

PetIdleMotion::PetIdleMotion(Clock *clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_breathTimer(clock->createTimer(this))
    , m_lettersTimer(clock->createTimer(this))
{
    m_breathTimer->setSingleShot(true);
    m_lettersTimer->setSingleShot(true);
    connect(m_breathTimer, &ClockTimer::timeout, this, &PetIdleMotion::breathe);
    connect(m_lettersTimer, &ClockTimer::timeout, this, &PetIdleMotion::tickLetters);
}

qint64 PetIdleMotion::nowMs() const
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return reference.msecsTo(m_clock->now());
}

double PetIdleMotion::now() const
{
    return double(nowMs()) / 1000.0;
}

double PetIdleMotion::breathPhaseAt(double seconds)
{
    return std::sin(2 * M_PI * seconds / breathPeriod);
}

int PetIdleMotion::breathLevel(double phase, int resolution)
{
    return int(std::lround(phase * resolution));
}

double PetIdleMotion::nextBreathChange(double seconds, int resolution)
{
    const int level = breathLevel(breathPhaseAt(seconds), resolution);
    // The 1e-9 keeps a time lying exactly on a frame in that frame: at 1.0 s (frame 24) the search
    // starts at frame 25.
    double frame = std::floor(seconds / frameInterval + 1e-9) + 1;
    // Every level is left within half a cycle.
    for (int i = 0; i < int(breathPeriod / frameInterval) + 2; ++i, ++frame)
        if (breathLevel(breathPhaseAt(frame * frameInterval), resolution) != level)
            return frame * frameInterval;
    return frame * frameInterval;
}

std::chrono::milliseconds PetIdleMotion::until(double from, double to)
{
    // The timer is at least 1 ms so it never fires immediately; the 1e-6 absorbs rounding, so
    // 41.667 ms becomes 42.
    return std::chrono::milliseconds(std::max<qint64>(1, qint64(std::ceil((to - from) * 1000 - 1e-6))));
}

void PetIdleMotion::setBreathResolution(int levels)
{
    // Fewer than one level is raised to one.
    levels = std::max(1, levels);
    if (m_breathResolution == levels)
        return;
    m_breathResolution = levels;
    Q_EMIT breathResolutionChanged();
    // Re-sampling at once applies the new resolution without waiting for the old timer.
    if (m_breathing) {
        m_breathTimer->stop();
        breathe();
    }
}

void PetIdleMotion::setBreathing(bool breathing)
{
    if (m_breathing == breathing)
        return;
    m_breathing = breathing;
    if (breathing) {
        // No real level equals INT_MIN, so the first breathe() always publishes the current phase.
        m_breathLevel = INT_MIN;
        breathe();
        return;
    }
    m_breathTimer->stop();
    // Stopping returns the phase to 0, the figure's neutral height.
    if (m_breathPhase != 0) {
        m_breathPhase = 0;
        Q_EMIT breathPhaseChanged();
    }
}

void PetIdleMotion::breathe()
{
    const double t = now();
    const double phase = breathPhaseAt(t);
    const int level = breathLevel(phase, m_breathResolution);
    if (level != m_breathLevel) {
        m_breathLevel = level;
        m_breathPhase = phase;
        Q_EMIT breathPhaseChanged();
    }
    m_breathTimer->start(until(t, nextBreathChange(t, m_breathResolution)));
}

void PetIdleMotion::setLettersRunning(bool running)
{
    // The timer's activity is the running state, so starting twice does not tick twice.
    if (running == m_lettersTimer->isActive())
        return;
    if (running)
        tickLetters();
    else
        m_lettersTimer->stop();
}

void PetIdleMotion::tickLetters()
{
    // Ticks on whole steps, all three letters move together: nothing is
    // drawn between two steps, so nothing wakes up in between either. A step
    // is not a whole number of milliseconds, so tick k starts at the first
    // millisecond at or after k * period / steps.
    const qint64 ms = nowMs();
    const qint64 scaled = ms * lettersSteps;
    // Floor division, correct for negative times too. For example, ms = 1000 gives scaled 9000,
    // tick 4 and lettersTime 0.9333 s.
    const qint64 tick = scaled >= 0 ? scaled / lettersPeriodMs : -((-scaled + lettersPeriodMs - 1) / lettersPeriodMs);
    m_lettersTime = double(tick) * lettersPeriodMs / lettersSteps / 1000;
    Q_EMIT lettersTimeChanged();
    const qint64 next = (tick + 1) * lettersPeriodMs;
    // Ceiling division: continuing the example, next = 10500 gives nextMs 1167, so the timer waits
    // 167 ms.
    const qint64 nextMs = next >= 0 ? (next + lettersSteps - 1) / lettersSteps : -(-next / lettersSteps);
    m_lettersTimer->start(std::chrono::milliseconds(nextMs - ms));
}

} // namespace quorril
