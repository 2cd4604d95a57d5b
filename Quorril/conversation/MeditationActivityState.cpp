/*
 * A single shared flag, with a change signal, for whether meditation is using the chat socket.
 */
#include "MeditationActivityState.h"

namespace quorril {

MeditationActivityState &MeditationActivityState::shared()
{
    static MeditationActivityState state;
    return state;
}

void MeditationActivityState::setUsingWebSocket(bool value)
{
    m_isUsingWebSocket = value;
    Q_EMIT isUsingWebSocketChanged();
}

} // namespace quorril
