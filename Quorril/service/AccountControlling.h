#pragma once

#include "characters/PetCharacter.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QObject;

namespace quorril {

// The signed-in account, the sign-in gate and the character identity.
class AccountControlling {
public:
    virtual ~AccountControlling() = default;
    // Signed in: select the current character's info; signed out: forget the selection.
    virtual void prepareForLaunch() = 0;
    virtual bool isAuthenticated() const = 0;
    // The service rejected the session while the user was signed in, and
    // nobody has signed in since: the sign-in panel says so.
    virtual bool hasSessionExpired() const { return false; }
    // The `imei` of the current character info as stored; none without an info.
    virtual std::optional<QString> currentCharacterIMEI() const = 0;
    // Calls `onAssigned` whenever the current character info or the sign-in
    // state is assigned (also to the value it had) until `context` is gone.
    virtual void observeScope(QObject *context, std::function<void()> onAssigned) = 0;
    virtual void setOnAuthenticationRequired(std::function<void()> handler) = 0;
    virtual QCoro::Task<> refreshCharacterInfos() = 0;
    // Runs `action` now when signed in with an instance of `character`, else after sign-in.
    virtual void requireAuthentication(PetCharacter character, std::function<void()> action) = 0;
};

} // namespace quorril
