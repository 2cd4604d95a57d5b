#pragma once

#include "conversation/TextChatIdentityProviding.h"

namespace quorril {

class AuthenticationManager;

// Supplies the conversation's chat requests with the account's device identity.
class AccountChatIdentity final : public TextChatIdentityProviding {
public:
    explicit AccountChatIdentity(AuthenticationManager &account)
        : m_account(account)
    {
    }

    QCoro::Task<std::optional<QString>> currentDeviceIMEI() override;

private:
    AuthenticationManager &m_account;
};

} // namespace quorril
