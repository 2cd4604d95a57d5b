/*
 * Owns the audio player and routes its stateChanged signal to at most one handler. The handler is
 * replaced on each setChangeHandler call and disconnected when the object is destroyed.
 */
#include "ConversationSpeechPlayer.h"

namespace quorril {

ConversationSpeechPlayer::ConversationSpeechPlayer(std::unique_ptr<ConversationAudioPlayer> player)
    : m_player(std::move(player))
{
}

ConversationSpeechPlayer::~ConversationSpeechPlayer()
{
    QObject::disconnect(m_connection);
}

void ConversationSpeechPlayer::setChangeHandler(std::function<void()> handler)
{
    // The old connection is dropped first, so passing an empty handler simply unsubscribes.
    QObject::disconnect(m_connection);
    if (handler)
        m_connection = QObject::connect(m_player.get(), &ConversationAudioPlayer::stateChanged, m_player.get(),
                                        std::move(handler));
}

} // namespace quorril
