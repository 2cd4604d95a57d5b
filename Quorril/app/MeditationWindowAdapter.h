#pragma once

#include "AccountChatIdentity.h"
#include "MeditationWindowControlling.h"

#include <memory>

namespace quorril {

class AuthenticationManager;
class MeditationStore;
class MeditationWindowController;

// The meditation engine (its own chat client and speech player, the store)
// and its panel, behind the delegate's meditation controller.
class MeditationWindowAdapter final : public MeditationWindowControlling {
public:
    explicit MeditationWindowAdapter(AuthenticationManager &account);
    ~MeditationWindowAdapter() override;

    MeditationWindowController &controller() { return *m_controller; }

    void show(PetCharacter character) override;
    void stop() override;
    // Orders the panel out without closing it; the meditation stops and the lock goes.
    void orderOut() override;

private:
    AccountChatIdentity m_identity;
    std::unique_ptr<MeditationStore> m_store;
    std::unique_ptr<MeditationWindowController> m_controller;
};

} // namespace quorril
