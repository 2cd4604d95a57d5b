/*
 * Builds the pet view environment, starting from the pet's local one and replacing its callbacks
 * with ones that reach the process-wide account, update manager, conversation activity and image
 * preview. Quitting and tray entries go through shell hooks that the program sets with
 * setPetShellHooks. Each callback reads the hooks or singletons when it is called, not when the
 * environment is built, so hooks set or cleared later still apply.
 */
#include "PetViewStandardEnvironment.h"

#include "conversation/ConversationActivityState.h"
#include "conversation_ui/ConversationImagePreviewPresenter.h"
#include "foundation/Preferences.h"
#include "l10n/AppLanguage.h"
#include "pet/PetViewEnvironment.h"
#include "service/AuthenticationManager.h"
#include "update/AppUpdateManager.h"

namespace quorril {

namespace {
PetShellHooks &shellHooks()
{
    // Created on first use. setPetShellHooks replaces it wholesale, so setting empty hooks clears
    // both.
    static PetShellHooks hooks;
    return hooks;
}
} // namespace

void setPetShellHooks(PetShellHooks hooks)
{
    shellHooks() = std::move(hooks);
}

PetViewEnvironment standardPetViewEnvironment()
{
    PetViewEnvironment env = PetViewEnvironment::local();
    // Keeps the local quit, which is used whenever no shell quit hook is set at call time.
    const auto localQuit = env.quit;
    env.quit = [localQuit] {
        if (shellHooks().quit)
            shellHooks().quit();
        else if (localQuit)
            localQuit();
    };
    env.trayEntries = []() -> std::optional<PetViewEnvironment::TrayEntries> {
        // Without a hook, the pet gets no tray entries.
        return shellHooks().trayEntries ? shellHooks().trayEntries() : std::nullopt;
    };
    env.isAuthenticated = [] { return AuthenticationManager::shared().isAuthenticated(); };
    env.requireAuthentication = [](std::function<void()> action) {
        AuthenticationManager::shared().requireAuthentication(std::move(action));
    };
    env.requireAuthenticationForCharacter = [](PetCharacter character, std::function<void()> action) {
        AuthenticationManager::shared().requireAuthentication(character, std::move(action));
    };
    env.selectCharacterInfo = [](PetCharacter character) {
        auto &account = AuthenticationManager::shared();
        account.setCurrentCharacterInfo(account.characterInfo(character));
    };
    env.signOut = [] { AuthenticationManager::shared().clearSession(); };
    env.isReplying = [] { return ConversationActivityState::shared().isReplying(); };
    env.hasAvailableUpdate = [] { return AppUpdateManager::shared().hasAvailableUpdate(); };
    env.canStartAvailableUpdate = [] { return AppUpdateManager::shared().canStartAvailableUpdate(); };
    env.updateButtonTitleKey = [] {
        // Downloading and preparing get their own titles; every other phase shows the plain
        // update-available title.
        switch (AppUpdateManager::shared().phase()) {
        case AppUpdateManager::Phase::downloading:
            return L10nKey::appUpdateButtonDownloading;
        case AppUpdateManager::Phase::preparing:
            return L10nKey::appUpdateButtonUnpacking;
        default:
            return L10nKey::appUpdateAvailable;
        }
    };
    env.openImagePreview = [](const QUrl &url, const QString &title, const QString &titleIcon,
                              const QString &suggestedFileName) {
        // The preview is given the language currently displayed, chosen from the preferences and
        // the system's preferred languages.
        ConversationImagePreviewPresenter::shared().present(url, title, titleIcon, suggestedFileName,
                                                            AppLanguage::displayed(Preferences::standard(),
                                                                                   AppLanguage::systemPreferredLanguages()));
    };
    // Each of the five signals calls changed, and the connections end when context is destroyed.
    env.observeExternalState = [](QObject *context, std::function<void()> changed) {
        auto &account = AuthenticationManager::shared();
        QObject::connect(&account, &AuthenticationManager::isAuthenticatedChanged, context, changed);
        auto &activity = ConversationActivityState::shared();
        QObject::connect(&activity, &ConversationActivityState::isReplyingChanged, context, changed);
        auto &update = AppUpdateManager::shared();
        QObject::connect(&update, &AppUpdateManager::availableUpdateChanged, context, changed);
        QObject::connect(&update, &AppUpdateManager::phaseChanged, context, changed);
        QObject::connect(&update, &AppUpdateManager::stateChanged, context, changed);
    };
    return env;
}

void installStandardPetViewEnvironment()
{
    // Registers the builder function itself, not an environment that has already been built.
    PetViewEnvironment::setStandard(standardPetViewEnvironment);
}

} // namespace quorril
