#include "ConversationActivityState.h"

namespace quorril {

ConversationActivityState &ConversationActivityState::shared()
{
    static ConversationActivityState *state = new ConversationActivityState;
    return *state;
}

void ConversationActivityState::setReplying(bool replying)
{
    // The store re-asserts its flags on every streamed event; watchers hear
    // only real changes.
    if (m_isReplying == replying)
        return;
    m_isReplying = replying;
    Q_EMIT isReplyingChanged();
}

void ConversationActivityState::setUsingWebSocket(bool using_)
{
    if (m_isUsingWebSocket == using_)
        return;
    m_isUsingWebSocket = using_;
    Q_EMIT isUsingWebSocketChanged();
}

} // namespace quorril
