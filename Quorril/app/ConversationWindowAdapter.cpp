#include "ConversationWindowAdapter.h"

#include "characters/PetCharacter.h"
#include "service/AuthenticationManager.h"

namespace quorril {

ConversationWindowAdapter::ConversationWindowAdapter(AuthenticationManager &account)
    : m_account(account)
    , m_identity(account)
    , m_engine(std::make_unique<ConversationEngine>(account, m_identity))
{
    ConversationEngine *engine = m_engine.get();
    // The conversation follows the selected character and the sign-in state.
    QObject::connect(&account, &AuthenticationManager::currentCharacterInfoChanged, engine, [engine, &account] {
        const auto info = account.currentCharacterInfo();
        engine->store().characterDidChange(PetCharacter::selected(), info ? info->imei : std::nullopt);
        engine->store().requestHistoryIfAuthenticated(account.isAuthenticated());
    });
    QObject::connect(&account, &AuthenticationManager::isAuthenticatedChanged, engine, [engine, &account] {
        engine->store().requestHistoryIfAuthenticated(account.isAuthenticated());
    });
}

void ConversationWindowAdapter::showConversation(const std::optional<QRectF> &)
{
    m_engine->present(m_isVisible);
    m_isVisible = true;
}

void ConversationWindowAdapter::showConversation(const QString &sending, const std::optional<QRectF> &)
{
    m_engine->presentAndSend(sending, m_isVisible);
    m_isVisible = true;
}

} // namespace quorril
