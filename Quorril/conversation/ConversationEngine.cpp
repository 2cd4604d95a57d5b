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
    m_store = std::make_unique<ConversationStore>(std::make_shared<TextChatWebSocketClient>(), &identity, &account,
                                                  Preferences::standard(), m_player, &m_voiceStore, &account,
                                                  &m_imageStore, ZavuriImagePollingConfiguration{}, Clock::system());
}

ConversationEngine::~ConversationEngine()
{
    m_pendingSend.cancel();
}

void ConversationEngine::present(bool wasVisible)
{
    const std::optional<QString> deviceIMEI =
        m_account.currentCharacterInfo() ? m_account.currentCharacterInfo()->imei : std::nullopt;
    m_store->renewPresentationID();
    m_store->ensureGreeting();
    if (!wasVisible)
        m_store->registerStarterUse(deviceIMEI);
    m_store->requestHistoryIfAuthenticated(m_account.isAuthenticated());
}

void ConversationEngine::presentAndSend(const QString &text, bool wasVisible)
{
    present(wasVisible);
    m_store->sendWhenAvailable(text, m_pendingSend);
}

void ConversationEngine::stopSpeech()
{
    m_player->stop();
}

void ConversationEngine::prepareForApplicationTermination()
{
    m_pendingSend.cancel();
    m_store->cancelHistoryLoad();
    m_store->cancelActiveConversation(false, false);
}

} // namespace quorril
