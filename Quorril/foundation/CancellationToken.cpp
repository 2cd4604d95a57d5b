/*
 * Implements the shared cancellation flag: cancel() sets it once and emits cancelledSignal, which
 * onCancelled() connects handlers to.
 */
#include "CancellationToken.h"

#include <QTimer>

namespace quorril {

// deleteLater lets the last copy be dropped inside a cancelledSignal handler without deleting the
// emitter during emission.
CancellationToken::CancellationToken()
    : m_state(new detail::CancellationState, [](detail::CancellationState *s) { s->deleteLater(); })
{
}

void CancellationToken::cancel() const
{
    if (m_state->cancelled)
        return;
    m_state->cancelled = true;
    Q_EMIT m_state->cancelledSignal();
}

bool CancellationToken::isCancelled() const
{
    return m_state->cancelled;
}

QMetaObject::Connection CancellationToken::onCancelled(QObject *context, std::function<void()> handler) const
{
    // Already cancelled: the handler is queued instead, and the empty connection returned cannot
    // undo it.
    if (m_state->cancelled) {
        QTimer::singleShot(0, context, std::move(handler));
        return {};
    }
    return QObject::connect(m_state.get(), &detail::CancellationState::cancelledSignal, context, std::move(handler),
                            Qt::SingleShotConnection);
}

} // namespace quorril
