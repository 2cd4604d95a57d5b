/*
 * Adapts the process's AuthenticationManager to the conversation window's account gate. Each query
 * and the sign-in gate pass straight through, and the manager's sign-in changes come back out as
 * authenticationChanged.
 */
#include "ConversationAccountGate.h"

#include "service/AuthenticationManager.h"

namespace quorril {

AuthenticationManagerGate::AuthenticationManagerGate(AuthenticationManager &account, QObject *parent)
    : ConversationAccountGate(parent)
    , m_account(account)
{
    // The signal is forwarded directly to a signal, so anyone listening to the gate hears every
    // sign-in change without a slot here.
    connect(&account, &AuthenticationManager::isAuthenticatedChanged, this,
            &ConversationAccountGate::authenticationChanged);
}

bool AuthenticationManagerGate::isAuthenticated() const
{
    return m_account.isAuthenticated();
}

void AuthenticationManagerGate::requireAuthentication(std::function<void()> action)
{
    m_account.requireAuthentication(std::move(action));
}

std::optional<QString> AuthenticationManagerGate::deviceIMEI(PetCharacter character) const
{
    const auto info = m_account.characterInfo(character);
    // A character with no stored info gives none; otherwise the stored optional identity passes
    // through unchanged.
    return info ? info->imei : std::nullopt;
}

std::optional<QString> AuthenticationManagerGate::currentDeviceIMEI() const
{
    const auto info = m_account.currentCharacterInfo();
    return info ? info->imei : std::nullopt;
}

} // namespace quorril
