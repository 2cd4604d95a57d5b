/*
 * Owns the conversation engine and window behind ConversationWindowControlling. Each call is
 * forwarded to the window, the engine or the engine's store.
 */
#pragma once

#include "AccountChatIdentity.h"
#include "ConversationWindowControlling.h"
#include "conversation/ConversationEngine.h"

#include <memory>

namespace quorril {

class AuthenticationManager;
class AuthenticationManagerGate;
class ConversationWindowController;
class ScreenAdapter;

// The conversation engine and its window behind the delegate's conversation
// controller.
class ConversationWindowAdapter final : public ConversationWindowControlling {
public:
    explicit ConversationWindowAdapter(AuthenticationManager &account);
    ~ConversationWindowAdapter() override;

    // The constructor always sets both pointers, so these accessors dereference without checks.
    ConversationEngine &engine() { return *m_engine; }
    ConversationWindowController &window() { return *m_window; }

    void showConversation(const std::optional<QRectF> &anchor) override;
    void showConversation(const QString &sending, const std::optional<QRectF> &anchor) override;
    void hideAll() override;
    void clearForSignOut() override { m_engine->store().clearForSignOut(); }
    void stopSpeech() override { m_engine->stopSpeech(); }
    void prepareForApplicationTermination() override;
    void prepareWhileIdle() override;

private:
    // Declared before the engine, which is built with it, so it is constructed first.
    AccountChatIdentity m_identity;
    std::unique_ptr<ConversationEngine> m_engine;
    std::unique_ptr<AuthenticationManagerGate> m_gate;
    std::unique_ptr<ScreenAdapter> m_screens;
    // Declared last, so it is built after, and destroyed before, the engine, gate and screens it
    // refers to.
    std::unique_ptr<ConversationWindowController> m_window;
};

} // namespace quorril
