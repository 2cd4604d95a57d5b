#pragma once

#include "AccountChatIdentity.h"
#include "ConversationWindowControlling.h"
#include "conversation/ConversationEngine.h"

#include <memory>

namespace quorril {

class AuthenticationManager;

// The conversation engine behind the delegate's conversation controller.
// Each showing runs the store's presentation steps; a prompt from another
// feature waits until the conversation is idle and is then sent.
class ConversationWindowAdapter final : public ConversationWindowControlling {
public:
    explicit ConversationWindowAdapter(AuthenticationManager &account);

    ConversationEngine &engine() { return *m_engine; }

    void showConversation(const std::optional<QRectF> &anchor) override;
    void showConversation(const QString &sending, const std::optional<QRectF> &anchor) override;
    void hideAll() override { m_isVisible = false; }
    void clearForSignOut() override { m_engine->store().clearForSignOut(); }
    void stopSpeech() override { m_engine->stopSpeech(); }
    void prepareForApplicationTermination() override { m_engine->prepareForApplicationTermination(); }

private:
    AuthenticationManager &m_account;
    AccountChatIdentity m_identity;
    std::unique_ptr<ConversationEngine> m_engine;
    bool m_isVisible = false;
};

} // namespace quorril
