/*
 * Builds awaitable sleeps and one-off timers on top of whatever ClockTimer a clock creates, and
 * supplies the system clock backed by QTimer. sleep() keeps a SleepOperation on its own coroutine
 * frame and awaits its finished signal, which the timer firing, the clock's destruction or the
 * token's cancellation settles.
 */
#include "Clock.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

namespace quorril {

namespace {

class SystemClockTimer final : public ClockTimer {
public:
    explicit SystemClockTimer(QObject *parent)
        : ClockTimer(parent)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
    }
    void start(std::chrono::milliseconds interval) override { m_timer.start(interval); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};

// Emits finished(true) after the timer fires or finished(false) on cancellation.
class SleepOperation final : public QObject {
    Q_OBJECT
public:
    SleepOperation(Clock &clock, std::chrono::milliseconds duration, const CancellationToken &token)
    {
        // The timer is a child of the operation, so it is destroyed with it when sleep() returns.
        m_timer = clock.createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &ClockTimer::timeout, this, [this] { Q_EMIT finished(true); });
        // A clock that goes away will never fire: the sleep ends as cancelled.
        connect(&clock, &QObject::destroyed, this, [this] { Q_EMIT finished(false); });
        // The operation is the handler's context, so a cancel arriving after the sleep has ended
        // calls nothing.
        token.onCancelled(this, [this] {
            m_timer->stop();
            Q_EMIT finished(false);
        });
        m_timer->start(duration);
    }
Q_SIGNALS:
    void finished(bool elapsed);

private:
    ClockTimer *m_timer = nullptr;
};

} // namespace

QCoro::Task<bool> Clock::sleep(std::chrono::milliseconds duration, CancellationToken token)
{
    if (token.isCancelled())
        co_return false;
    SleepOperation operation(*this, duration, token);
    const bool elapsed = co_await qCoro(&operation, &SleepOperation::finished);
    // A token cancelled by the time the coroutine resumes turns even an elapsed sleep into false.
    co_return elapsed && !token.isCancelled();
}

void Clock::singleShot(std::chrono::milliseconds duration, QObject *context, std::function<void()> handler)
{
    auto *timer = createTimer(context);
    timer->setSingleShot(true);
    // The timer is parented to context and the connection uses context, so if context is destroyed
    // first the handler never runs; once it fires, the timer deletes itself.
    connect(timer, &ClockTimer::timeout, context, [timer, handler = std::move(handler)] {
        timer->deleteLater();
        handler();
    });
    timer->start(duration);
}

Clock &Clock::system()
{
    static SystemClock *clock = new SystemClock;
    return *clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

ClockTimer *SystemClock::createTimer(QObject *parent)
{
    return new SystemClockTimer(parent);
}

} // namespace quorril

#include "Clock.moc"
