#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace quorril {

namespace detail {
class CancellationState : public QObject {
    Q_OBJECT
public:
    bool cancelled = false;
Q_SIGNALS:
    void cancelledSignal();
};
} // namespace detail

// A cancellation flag shared by the owner of a task and the task itself.
// Copies share one state; a default-constructed token can still be cancelled.
// Sleeps and waits that take a token end early when it fires; a cancelled
// task ends silently.
class CancellationToken {
public:
    CancellationToken();

    void cancel() const;
    bool isCancelled() const;

    // Calls `handler` once, on `context`'s thread, when the token is cancelled
    // (at once when it already is). Nothing happens once `context` is gone.
    QMetaObject::Connection onCancelled(QObject *context, std::function<void()> handler) const;

    // The QObject that emits cancelledSignal(); for awaiting with qCoro().
    detail::CancellationState *state() const { return m_state.get(); }

    bool operator==(const CancellationToken &other) const { return m_state == other.m_state; }

private:
    std::shared_ptr<detail::CancellationState> m_state;
};

} // namespace quorril
