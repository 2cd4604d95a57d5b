#pragma once

#include "CancellationToken.h"

#include <QDateTime>
#include <QObject>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>

namespace quorril {

// A repeating or single-shot timer created by a Clock. On the system clock it
// wraps a QTimer; on the manual clock it fires when the test advances time.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;
Q_SIGNALS:
    void timeout();
};

// The source of time for everything that waits or measures: now, awaitable
// sleeps and timers. Production code uses Clock::system(); tests inject a
// ManualClock and never wait for real seconds.
class Clock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QDateTime now() const = 0;
    // A new timer owned by `parent`.
    virtual ClockTimer *createTimer(QObject *parent) = 0;

    // Resumes after `duration`; returns false (early) when `token` is cancelled.
    QCoro::Task<bool> sleep(std::chrono::milliseconds duration, CancellationToken token = {});

    // Calls `handler` once after `duration` unless `context` is gone first.
    void singleShot(std::chrono::milliseconds duration, QObject *context, std::function<void()> handler);

    static Clock &system();
};

class SystemClock final : public Clock {
    Q_OBJECT
public:
    using Clock::Clock;
    QDateTime now() const override;
    ClockTimer *createTimer(QObject *parent) override;
};

} // namespace quorril
