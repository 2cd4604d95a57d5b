/*
 * Builds a pet view model whose environment is made entirely of fields and lambdas on this struct,
 * so tests steer it by setting flags and read back what it asked for. The sign-in flags, update
 * flags and random value are read through the environment each time the model asks. Requests the
 * model posts to the notification centre are recorded by name in arrival order, and actions
 * needing sign-in either run at once or wait in parkedAction until a test calls it. The model's
 * parts are taken from it once, after construction.
 */
#pragma once

#include "common/AppFeatureActivity.h"
#include "common/NotificationNames.h"
#include "foundation/NotificationCenter.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"
#include "pet/PetAppearancePreferences.h"
#include "pet/PetHitTestState.h"
#include "pet/PetViewModel.h"
#include "platform/autostart/LaunchAtLoginService.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace hushwend::test {

// A pet view model on a manual clock with in-memory defaults, its own
// notification centre and feature activity, a fake sign-in gate and an
// autostart folder under a temporary XDG_CONFIG_HOME.
struct PetViewFixture {
    // Used as XDG_CONFIG_HOME, so autostart files land in a folder removed with the fixture.
    QTemporaryDir configHome;
    quorril::ManualClock clock;
    quorril::Preferences preferences{QString()};
    quorril::NotificationCenter center;
    // Shares the fixture's manual clock and notification centre.
    quorril::AppFeatureActivity activity{clock, center};
    quorril::DailyAlmanacReminderDeliveryCenter deliveries;
    quorril::PetAppearancePreferences appearance{preferences};
    // Created in the constructor, only after XDG_CONFIG_HOME points at the temporary folder.
    std::unique_ptr<quorril::LaunchAtLoginService> launchAtLogin;
    quorril::PetHitTestState hitTestState;

    // Read by the model through isAuthenticated; gate also consults it when deciding whether to
    // run or park.
    bool signedIn = true;
    bool replying = false;
    bool updateKnown = false;
    bool updateStartable = false;
    std::function<void()> parkedAction; // what the gate holds while signed out
    // Each character the model asks to show information for, in order.
    QList<quorril::PetCharacter> selectedInfos;
    int signOutCalls = 0;
    double randomValue = 1.0; // 1.0: never a second blink, the longest interval
    QStringList posted;       // request notifications, in order
    QList<QUrl> previews;
    int quitCalls = 0;
    // What the shell offers the pet's menu when no tray shows; none: a tray shows.
    std::optional<quorril::PetViewEnvironment::TrayEntries> trayEntries;

    // Built last in the constructor, once every environment entry is set.
    std::unique_ptr<quorril::PetViewModel> pet;
    // The model's parts.
    quorril::PetIdleLife *idle = nullptr;
    quorril::PetActions *actions = nullptr;
    quorril::PetToastState *toast = nullptr;
    quorril::PetReminderBubbleState *reminder = nullptr;

    PetViewFixture()
    {
        // Set before the autostart service and the model are created, so both see the temporary
        // folder.
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        launchAtLogin = std::make_unique<quorril::LaunchAtLoginService>(QStringLiteral("hushwend"),
                                                                        QStringLiteral("/usr/bin/hushwend"));
        preferences.setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        // Each of the five request notifications is observed, and only these names are recorded in
        // posted.
        for (const char *name :
             {quorril::NotificationNames::quorrilRequestConversation, quorril::NotificationNames::quorrilRequestMeditation,
              quorril::NotificationNames::quorrilRequestMusicPlayer,
              quorril::NotificationNames::quorrilRequestDailyAlmanacReminder,
              quorril::NotificationNames::quorrilRequestAppUpdate}) {
            center.addObserver(QString::fromLatin1(name), nullptr,
                               [this](const quorril::Notification &note) { posted << note.name; });
        }
        quorril::PetViewEnvironment env;
        env.clock = &clock;
        env.preferences = &preferences;
        env.center = &center;
        env.featureActivity = &activity;
        env.deliveries = &deliveries;
        env.appearance = &appearance;
        env.launchAtLogin = launchAtLogin.get();
        env.isAuthenticated = [this] { return signedIn; };
        // Both sign-in requirements share gate; the character passed to the second is ignored.
        env.requireAuthentication = [this](std::function<void()> action) { gate(std::move(action)); };
        env.requireAuthenticationForCharacter = [this](quorril::PetCharacter, std::function<void()> action) {
            gate(std::move(action));
        };
        env.selectCharacterInfo = [this](quorril::PetCharacter c) { selectedInfos << c; };
        env.signOut = [this] { ++signOutCalls; };
        env.isReplying = [this] { return replying; };
        env.hasAvailableUpdate = [this] { return updateKnown; };
        env.canStartAvailableUpdate = [this] { return updateStartable; };
        // Always returns the same title key, whatever the update flags say.
        env.updateButtonTitleKey = [] { return quorril::L10nKey::appUpdateAvailable; };
        env.random = [this] { return randomValue; };
        env.openImagePreview = [this](const QUrl &url, const QString &, const QString &, const QString &) {
            previews << url;
        };
        env.quit = [this] { ++quitCalls; };
        env.trayEntries = [this] { return trayEntries; };
        // The hit-test state is passed by address and must outlive the model, which it does as a
        // field declared earlier.
        pet = std::make_unique<quorril::PetViewModel>(env, &hitTestState);
        idle = pet->idleLife();
        actions = pet->actions();
        toast = pet->toast();
        reminder = pet->reminder();
    }

    // Runs the action at once when signed in; otherwise keeps it, replacing any action parked
    // before. A parked action runs only when a test calls parkedAction.
    void gate(std::function<void()> action)
    {
        if (signedIn)
            action();
        else
            parkedAction = std::move(action);
    }

    // Stores the raw text as the selected character, without checking it.
    void selectCharacter(const QString &raw) { preferences.setString(QStringLiteral("quorril.selectedCharacter"), raw); }

    // Lets queued posts (postAsync) arrive.
    void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }
};

} // namespace hushwend::test
