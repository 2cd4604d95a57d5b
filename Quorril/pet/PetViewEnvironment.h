#pragma once

#include "l10n/L10nKey.h"
#include "characters/PetCharacter.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace quorril {

class AppFeatureActivity;
class NotificationCenter;
class Clock;
class DailyAlmanacReminderDeliveryCenter;
class LaunchAtLoginService;
class PetAppearancePreferences;
class Preferences;

// What the pet view reads and calls outside itself. The pet fills in its own
// process-wide objects (local()); the shell adds the account, the update
// manager, the conversation activity and the image preview and installs the
// result as standard(); tests fill in their own.
struct PetViewEnvironment {
    Clock *clock = nullptr;
    Preferences *preferences = nullptr;
    NotificationCenter *center = nullptr;
    AppFeatureActivity *featureActivity = nullptr;
    DailyAlmanacReminderDeliveryCenter *deliveries = nullptr;
    PetAppearancePreferences *appearance = nullptr;
    LaunchAtLoginService *launchAtLogin = nullptr;

    std::function<bool()> isAuthenticated;
    // The sign-in gate: runs the action now when signed in, else after sign-in.
    std::function<void(std::function<void()>)> requireAuthentication;
    // The same for an action that concerns one character.
    std::function<void(PetCharacter, std::function<void()>)> requireAuthenticationForCharacter;
    // currentCharacterInfo = characterInfo(for: character).
    std::function<void(PetCharacter)> selectCharacterInfo;
    std::function<void()> signOut;
    std::function<bool()> isReplying;
    std::function<bool()> hasAvailableUpdate;
    std::function<bool()> canStartAvailableUpdate;
    // The update button's title for the update manager's phase.
    std::function<L10nKey()> updateButtonTitleKey;
    // Quitting through the program's one termination request.
    std::function<void()> quit;
    // The tray menu's own entries, which the pet's menu carries on a desktop
    // that shows no tray; none while a tray shows them.
    struct TrayEntries {
        bool canReturnToCorner = false;
        std::function<void()> returnToCorner;
        QString version;
    };
    std::function<std::optional<TrayEntries>()> trayEntries;
    // A uniformly drawn number in 0...1.
    std::function<double()> random;
    std::function<void(const QUrl &url, const QString &title, const QString &titleIcon,
                       const QString &suggestedFileName)>
        openImagePreview;
    // Called with a callback to run whenever any of the above may read differently.
    std::function<void(QObject *context, std::function<void()> changed)> observeExternalState;

    // The pet's own objects; the callbacks into other subsystems stay empty.
    static PetViewEnvironment local();
    // What a view model built without an environment (as PetView.qml builds
    // it) runs against: what the shell installed, else local().
    static PetViewEnvironment standard();
    static void setStandard(std::function<PetViewEnvironment()> make);
};

} // namespace quorril
