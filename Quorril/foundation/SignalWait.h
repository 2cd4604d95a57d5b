#pragma once

#include "CancellationToken.h"

#include <QCoro/QCoroTask>
#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <optional>

namespace quorril {

// The end of one wait, owned by the waiting coroutine's frame.
//
// An emitted signal or a cancelled token resumes the coroutine from the event
// loop, never from inside the sender's or the canceller's own call. A sender
// that goes away resumes it at once,
// from its destruction: a resumption queued on the sender itself (as a plain
// qCoro(sender, signal) does) would be dropped with it, and one queued here
// would wait for an event loop that may never run again, so the frame would
// stay suspended for ever. Code after such a wait must not touch the sender.
class SignalWaiter final : public QObject {
    Q_OBJECT
public:
    // The signal came (true) or the sender went away (false).
    void finish(bool emitted) { settle(emitted, !emitted); }
    // The waiting task's token was cancelled.
    void cancel() { settle(false, false); }

    // What a coroutine awaits; true when the signal came, false when the sender went away.
    struct Awaiter {
        SignalWaiter &waiter;
        bool await_ready() const noexcept { return waiter.m_done; }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept { waiter.m_awaiting = awaiting; }
        bool await_resume() const noexcept { return waiter.m_emitted; }
    };
    Awaiter end() { return Awaiter{*this}; }

private:
    void settle(bool emitted, bool atOnce)
    {
        if (m_done)
            return;
        m_done = true;
        m_emitted = emitted;
        if (!m_awaiting)
            return;
        if (atOnce)
            resume();
        else
            QMetaObject::invokeMethod(this, [this] { resume(); }, Qt::QueuedConnection);
    }

    void resume()
    {
        const std::coroutine_handle<> awaiting = std::exchange(m_awaiting, {});
        if (awaiting)
            awaiting.resume();
    }

    std::coroutine_handle<> m_awaiting;
    bool m_done = false;
    bool m_emitted = false;
};

// Resumes when `sender` emits `signal` (true), or is destroyed or `token` is
// cancelled first (false).
template <typename Sender, typename Signal>
QCoro::Task<bool> emittedOrGone(Sender *sender, Signal signal, CancellationToken token = {})
{
    if (token.isCancelled())
        co_return false;
    SignalWaiter waiter;
    QObject::connect(sender, signal, &waiter, [&waiter] { waiter.finish(true); });
    QObject::connect(sender, &QObject::destroyed, &waiter, [&waiter] { waiter.finish(false); });
    token.onCancelled(&waiter, [&waiter] { waiter.cancel(); });
    SignalWaiter::Awaiter end = waiter.end(); // named: GCC 12 mishandles temporaries inside co_await
    const bool emitted = co_await end;
    co_return emitted;
}

// Resumes with the value of `sender`'s next `signal`, or nothing when the
// sender is destroyed first.
template <typename Value, typename Sender, typename Signal>
QCoro::Task<std::optional<Value>> nextEmission(Sender *sender, Signal signal)
{
    SignalWaiter waiter;
    std::optional<Value> value;
    QObject::connect(sender, signal, &waiter, [&waiter, &value](const Value &emitted) {
        if (!value)
            value = emitted;
        waiter.finish(true);
    });
    QObject::connect(sender, &QObject::destroyed, &waiter, [&waiter] { waiter.finish(false); });
    SignalWaiter::Awaiter end = waiter.end(); // named: GCC 12 mishandles temporaries inside co_await
    const bool emitted = co_await end;
    if (!emitted)
        co_return std::nullopt;
    co_return value;
}

} // namespace quorril
