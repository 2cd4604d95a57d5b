/*
 * Builds the set of outside objects and callbacks the pet view runs against. local() fills it from
 * process-wide singletons, a shared autostart service, a queued quit and a random source.
 * standard() returns whatever an installed factory builds, else local(). The factory sits in a
 * single function-local slot that setStandard() and standard() share.
 */
#include "PetViewEnvironment.h"

#include "PetAppearancePreferences.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "common/AppFeatureActivity.h"
#include "platform/autostart/LaunchAtLoginService.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QRandomGenerator>

namespace quorril {

namespace {
std::function<PetViewEnvironment()> &installedStandard()
{
    // A function-local static, so setStandard() and standard() read and write one slot, which is
    // created on first use.
    static std::function<PetViewEnvironment()> make;
    return make;
}
} // namespace

PetViewEnvironment PetViewEnvironment::local()
{
    PetViewEnvironment env;
    env.clock = &Clock::system();
    env.preferences = &Preferences::standard();
    env.center = &NotificationCenter::defaultCenter();
    env.featureActivity = &AppFeatureActivity::shared();
    env.deliveries = &DailyAlmanacReminderDeliveryCenter::shared();
    env.appearance = &PetAppearancePreferences::shared();
    // An empty desktop file name falls back to "hushwend" as the autostart id.
    const QString appId = QGuiApplication::desktopFileName().isEmpty() ? QStringLiteral("hushwend")
                                                                         : QGuiApplication::desktopFileName();
    // Static, so every local() call hands out the same service, built with the id seen on the
    // first call.
    static LaunchAtLoginService launchAtLogin(appId);
    env.launchAtLogin = &launchAtLogin;
    // The application shell decides whether quitting is allowed right now.
    env.quit = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
    // generateDouble() yields a value in [0, 1), which the blink chance and interval draws rely
    // on.
    env.random = [] { return QRandomGenerator::global()->generateDouble(); };
    return env;
}

PetViewEnvironment PetViewEnvironment::standard()
{
    const auto &make = installedStandard();
    // An empty factory, never installed or reset with an empty function, falls back to local().
    return make ? make() : local();
}

void PetViewEnvironment::setStandard(std::function<PetViewEnvironment()> make)
{
    // Passing an empty function makes standard() go back to local().
    installedStandard() = std::move(make);
}

} // namespace quorril
