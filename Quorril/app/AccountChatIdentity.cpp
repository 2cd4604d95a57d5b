/*
 * Forwards the chat identity request to the account manager's current device IMEI.
 */
#include "AccountChatIdentity.h"

#include "service/AuthenticationManager.h"

namespace quorril {

QCoro::Task<std::optional<QString>> AccountChatIdentity::currentDeviceIMEI()
{
    return m_account.currentDeviceIMEI();
}

} // namespace quorril
