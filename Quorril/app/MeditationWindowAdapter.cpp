/*
 * Builds a meditation store with its own chat client and speech player, plus a window controller
 * over that store. It then forwards show, stop and hide to them.
 */
#include "MeditationWindowAdapter.h"

#include "audio/ConversationAudioPlayer.h"
#include "conversation/TextChatWebSocketClient.h"
#include "meditation/MeditationStore.h"
#include "meditation/MeditationWindowController.h"
#include "service/AuthenticationManager.h"

namespace quorril {

// m_identity is passed by address to the store, so it must be declared before m_store and outlive
// it.
MeditationWindowAdapter::MeditationWindowAdapter(AuthenticationManager &account)
    : m_identity(account)
    , m_store(std::make_unique<MeditationStore>(std::make_shared<TextChatWebSocketClient>(), &m_identity,
                                                std::make_shared<ConversationAudioPlayer>(), &account))
    , m_controller(std::make_unique<MeditationWindowController>(*m_store, account))
{
}

MeditationWindowAdapter::~MeditationWindowAdapter() = default;

void MeditationWindowAdapter::show(PetCharacter character) { m_controller->show(character); }

void MeditationWindowAdapter::stop() { m_store->stop(); }

void MeditationWindowAdapter::orderOut() { m_controller->hide(); }

} // namespace quorril
