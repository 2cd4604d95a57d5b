#pragma once

#include "characters/PetCharacter.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quorril {

class AuthenticationManager;

// What the conversation window needs of the account: the sign-in state, the
// sign-in gate and each character's device identity.
class ConversationAccountGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isAuthenticated() const = 0;
    // Signed in: runs `action` now. Otherwise it becomes the single pending
    // action and sign-in is requested.
    virtual void requireAuthentication(std::function<void()> action) = 0;
    // The `imei` of the account's instance of `character`, as stored.
    virtual std::optional<QString> deviceIMEI(PetCharacter character) const = 0;
    // The `imei` of the current character info, as stored.
    virtual std::optional<QString> currentDeviceIMEI() const = 0;

Q_SIGNALS:
    void authenticationChanged();
};

// The gate over the process's account.
class AuthenticationManagerGate final : public ConversationAccountGate {
    Q_OBJECT
public:
    explicit AuthenticationManagerGate(AuthenticationManager &account, QObject *parent = nullptr);

    bool isAuthenticated() const override;
    void requireAuthentication(std::function<void()> action) override;
    std::optional<QString> deviceIMEI(PetCharacter character) const override;
    std::optional<QString> currentDeviceIMEI() const override;

private:
    AuthenticationManager &m_account;
};

} // namespace quorril
