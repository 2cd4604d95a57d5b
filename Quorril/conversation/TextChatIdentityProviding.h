#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace quorril {

// Gives a chat request its device identity: the trimmed imei of the current
// character's instance, or none when the account holds no such instance.
class TextChatIdentityProviding {
public:
    virtual ~TextChatIdentityProviding() = default;
    virtual QCoro::Task<std::optional<QString>> currentDeviceIMEI() = 0;
};

} // namespace quorril
