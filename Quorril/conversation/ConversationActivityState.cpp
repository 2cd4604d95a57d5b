#include "ConversationActivityState.h"

namespace quorril {

ConversationActivityState &ConversationActivityState::shared()
{
    static ConversationActivityState *state = new ConversationActivityState;
    return *state;
}

void ConversationActivityState::setReplying(bool replying)
{
    m_isReplying = replying;
    Q_EMIT isReplyingChanged();
}

void ConversationActivityState::setUsingWebSocket(bool using_)
{
    m_isUsingWebSocket = using_;
    Q_EMIT isUsingWebSocketChanged();
}

} // namespace quorril
