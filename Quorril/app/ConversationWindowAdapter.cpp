/*
 * Builds the conversation engine, its sign-in gate, screen adapter and window from one account,
 * and forwards the delegate's calls straight to the window. The constructor also ties the engine's
 * store to account and language changes, so the window keeps showing the current character's
 * conversation. The window is built last because it is given references to the store, gate and
 * screens.
 */
#include "ConversationWindowAdapter.h"

#include "characters/PetCharacter.h"
#include "conversation_ui/ConversationAccountGate.h"
#include "conversation_ui/ConversationWindowController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "common/AppFeatureActivity.h"
#include "platform/x11/ScreenAdapter.h"
#include "service/AuthenticationManager.h"

namespace quorril {

ConversationWindowAdapter::ConversationWindowAdapter(AuthenticationManager &account)
    : m_identity(account)
    , m_engine(std::make_unique<ConversationEngine>(account, m_identity))
    , m_gate(std::make_unique<AuthenticationManagerGate>(account))
    , m_screens(std::make_unique<ScreenAdapter>())
{
    // The lambdas capture the raw engine pointer. The engine is the connection context, so both
    // connections are dropped when the engine is destroyed.
    ConversationEngine *engine = m_engine.get();
    // The conversation follows the account's current character.
    QObject::connect(&account, &AuthenticationManager::currentCharacterInfoChanged, engine, [engine, &account] {
        const auto info = account.currentCharacterInfo();
        // An account without current character info passes no device identity to the store.
        engine->store().characterDidChange(PetCharacter::selected(), info ? info->imei : std::nullopt);
        engine->store().requestHistoryIfAuthenticated(account.isAuthenticated());
    });
    // A conversation that holds only the greeting greets in the new language.
    QObject::connect(&Preferences::standard(), &Preferences::valueChanged, engine, [engine](const QString &key) {
        if (key == QLatin1String(AppLanguage::preferenceKey))
            engine->store().languageDidChange();
    });
    // The window keeps references to the store, gate and screens, so they must outlive it. It is
    // created with no parent.
    m_window = std::make_unique<ConversationWindowController>(
        ConversationWindowController::Environment{engine->store(), *m_gate, Preferences::standard(),
                                                  AppFeatureActivity::shared(), NotificationCenter::defaultCenter(),
                                                  Clock::system(), *m_screens},
        nullptr);
}

ConversationWindowAdapter::~ConversationWindowAdapter()
{
    // Destroys the window before the members it refers to.
    m_window.reset();
}

void ConversationWindowAdapter::showConversation(const std::optional<QRectF> &anchor)
{
    m_window->showConversation(anchor);
}

void ConversationWindowAdapter::showConversation(const QString &sending, const std::optional<QRectF> &anchor)
{
    m_window->showConversation(sending, anchor);
}

void ConversationWindowAdapter::prepareWhileIdle()
{
    m_window->prepareView();
}

void ConversationWindowAdapter::hideAll()
{
    m_window->hideAll();
}

void ConversationWindowAdapter::prepareForApplicationTermination()
{
    m_window->prepareForApplicationTermination();
}

} // namespace quorril
