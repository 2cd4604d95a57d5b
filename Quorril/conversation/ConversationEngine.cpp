/*
 * Builds the conversation's parts: the speech player first, then the store, which is given the
 * chat client, player, voice and image stores, and the account in two roles.
 */
#include "ConversationEngine.h"

#include "ConversationSpeechPlayer.h"
#include "TextChatWebSocketClient.h"
#include "foundation/Preferences.h"
#include "service/AuthenticationManager.h"

namespace quorril {

ConversationEngine::ConversationEngine(AuthenticationManager &account, TextChatIdentityProviding &identity,
                                       QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_player(std::make_shared<ConversationSpeechPlayer>(std::make_unique<ConversationAudioPlayer>()))
{
    // This is built in the body because the store needs the player. Because m_store is declared
    // last, it is destroyed before the stores it points to.
    m_store = std::make_unique<ConversationStore>(std::make_shared<TextChatWebSocketClient>(), &identity, &account,
                                                  Preferences::standard(), m_player, &m_voiceStore, &account,
                                                  &m_imageStore, ZavuriImagePollingConfiguration{}, Clock::system());
}

ConversationEngine::~ConversationEngine() = default;

void ConversationEngine::stopSpeech()
{
    m_player->stop();
}

} // namespace quorril
