#pragma once

#include "foundation/Clock.h"

#include <QList>
#include <QPointer>

namespace quorril {

// A clock that moves only when told to. advance() fires due timers and sleeps
// in time order, running queued events between them so that coroutines resume
// before the next timer fires.
class ManualClock final : public Clock {
    Q_OBJECT
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC),
                         QObject *parent = nullptr);

    QDateTime now() const override { return m_now; }
    ClockTimer *createTimer(QObject *parent) override;

    void advance(std::chrono::milliseconds by);
    void setNow(const QDateTime &now) { m_now = now; }
    // Number of timers that are running; lets tests assert that idle code stops its timers.
    int activeTimerCount() const;

private:
    friend class ManualClockTimer;
    QDateTime m_now;
    QList<QPointer<class ManualClockTimer>> m_timers;
};

} // namespace quorril
