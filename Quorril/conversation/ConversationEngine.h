#pragma once

#include "ConversationImageStore.h"
#include "ConversationStore.h"
#include "ConversationVoiceStore.h"

#include <QObject>

#include <memory>

namespace quorril {

class AuthenticationManager;
class TextChatIdentityProviding;

// The conversation as the application builds it at launch: its own chat
// client and speech player, the per-device voice and image stores, and the
// store with the account as history and image provider and the identity the
// shell supplies.
class ConversationEngine : public QObject {
    Q_OBJECT
public:
    ConversationEngine(AuthenticationManager &account, TextChatIdentityProviding &identity, QObject *parent = nullptr);
    ~ConversationEngine() override;

    ConversationStore &store() { return *m_store; }

    void stopSpeech();

private:
    AuthenticationManager &m_account;
    ConversationVoiceStore m_voiceStore;
    ConversationImageStore m_imageStore;
    std::shared_ptr<ConversationAudioPlaying> m_player;
    std::unique_ptr<ConversationStore> m_store;
};

} // namespace quorril
