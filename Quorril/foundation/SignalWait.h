#pragma once

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QObject>

namespace quorril {

// Reports the end of one wait exactly once.
class SignalWaiter final : public QObject {
    Q_OBJECT
public:
    void finish(bool emitted)
    {
        if (m_done)
            return;
        m_done = true;
        Q_EMIT finished(emitted);
    }
Q_SIGNALS:
    void finished(bool emitted);

private:
    bool m_done = false;
};

// Resumes when `sender` emits `signal` (true) or is destroyed first (false).
// A plain qCoro(sender, signal) never resumes for a sender that goes away
// without emitting, and its coroutine frame is then never freed.
template <typename Sender, typename Signal>
QCoro::Task<bool> emittedOrGone(Sender *sender, Signal signal)
{
    SignalWaiter waiter;
    QObject::connect(sender, signal, &waiter, [&waiter] { waiter.finish(true); });
    QObject::connect(sender, &QObject::destroyed, &waiter, [&waiter] { waiter.finish(false); });
    co_return co_await qCoro(&waiter, &SignalWaiter::finished);
}

} // namespace quorril
