/*
 * Implements the manual clock: each timer it creates keeps a due time, and advance() repeatedly
 * fires the earliest active timer due by the target, moving now to that due time, so timers fire
 * in order and ones started inside a timeout can fire in the same advance.
 */
#include "ManualClock.h"

#include <QCoreApplication>

namespace quorril {

class ManualClockTimer final : public ClockTimer {
public:
    ManualClockTimer(ManualClock *clock, QObject *parent)
        : ClockTimer(parent)
        , m_clock(clock)
    {
    }
    void start(std::chrono::milliseconds interval) override
    {
        // Negative intervals count as zero, so such a timer is due at once.
        m_interval = std::max<qint64>(interval.count(), 0);
        m_due = m_clock->now().addMSecs(m_interval);
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }

    QPointer<ManualClock> m_clock;
    qint64 m_interval = 0;
    QDateTime m_due;
    bool m_active = false;
    bool m_singleShot = false;
};

ManualClock::ManualClock(QDateTime start, QObject *parent)
    : Clock(parent)
    , m_now(std::move(start))
{
}

ClockTimer *ManualClock::createTimer(QObject *parent)
{
    auto *timer = new ManualClockTimer(this, parent);
    m_timers.append(timer);
    return timer;
}

int ManualClock::activeTimerCount() const
{
    int count = 0;
    for (const auto &timer : m_timers)
        count += timer && timer->m_active ? 1 : 0;
    return count;
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const QDateTime target = m_now.addMSecs(by.count());
    QCoreApplication::sendPostedEvents();
    for (;;) {
        // Timers deleted since the last round leave null pointers behind; drop them before
        // scanning.
        m_timers.removeAll(nullptr);
        ManualClockTimer *next = nullptr;
        for (const auto &timer : std::as_const(m_timers)) {
            if (timer->m_active && timer->m_due <= target && (!next || timer->m_due < next->m_due))
                next = timer;
        }
        if (!next)
            break;
        // Time never moves backward for an overdue timer.
        if (next->m_due > m_now)
            m_now = next->m_due;
        // Repeating timers reschedule at least 1 ms ahead, so a zero interval cannot loop forever
        // within one advance.
        if (next->m_singleShot)
            next->m_active = false;
        else
            next->m_due = m_now.addMSecs(std::max<qint64>(next->m_interval, 1));
        Q_EMIT next->timeout();
        QCoreApplication::sendPostedEvents();
    }
    m_now = target;
    QCoreApplication::sendPostedEvents();
}

} // namespace quorril
