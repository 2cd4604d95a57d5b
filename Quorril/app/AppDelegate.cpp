/*
 * Runs the program's launch, per-device scoping, request handling, sign-out and update gating from
 * one QObject. applicationDidFinishLaunching starts the version check, builds each feature
 * controller through the factory and scopes the pet and reminder stores to the signed-in
 * character's IMEI. It then wires the update manager and account callbacks, subscribes to the
 * request notifications and runs the launch update task, which either shows the pet or leaves the
 * update gate up. After the pet's first frame, reminders start and the conversation window is
 * prepared. The destructor removes the notification observers and clears the update and sign-in
 * callbacks it set.
 */
#include "AppDelegate.h"

#include "AppLog.h"

#include "common/AppFeatureActivity.h"
#include "common/NotificationNames.h"
#include "foundation/NotificationCenter.h"
#include "foundation/BackgroundTask.h"
#include "update/AppUpdateManager.h"

#include <QApplication>
#include <QSet>
#include <QWidget>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QWindow>

namespace quorril {

using Feature = AppFeatureActivity::Feature;

// Only the account pointer and the two reminder stores are taken here; every window controller
// waits for launch. The account may be null, and each use of m_authentication checks it first.
AppDelegate::AppDelegate(AppFeatureFactory &factory, AppUpdateManager &updateManager, NotificationCenter &center,
                         AppFeatureActivity &activity, QObject *parent)
    : QObject(parent)
    , m_factory(factory)
    , m_appUpdateManager(updateManager)
    , m_center(center)
    , m_activity(activity)
    , m_authentication(factory.account())
    , m_dailyAlmanacReminderStore(factory.makeDailyAlmanacReminderStore())
    , m_dailyFortuneReminderStore(factory.makeDailyFortuneReminderStore())
{
}

// Each token stored by observePetRequests is removed here, and the callbacks handed to the update
// manager and the account are cleared, so they stop holding lambdas from this delegate.
AppDelegate::~AppDelegate()
{
    for (const quint64 token : std::as_const(m_interactionObservers))
        m_center.removeObserver(token);
    m_appUpdateManager.onPresentationRequired = nullptr;
    m_appUpdateManager.onPreparationFailed = nullptr;
    if (m_authentication)
        m_authentication->setOnAuthenticationRequired(nullptr);
}

void AppDelegate::applicationDidFinishLaunching()
{
    // A second call returns at once, leaving the controllers, observers and callbacks built by the
    // first.
    if (m_didFinishLaunching)
        return;
    m_didFinishLaunching = true;

    // The accessory policy has no counterpart to switch here: the program never
    // shows a taskbar entry or an application menu of its own.
    if (m_authentication)
        m_authentication->prepareForLaunch();
    // The version check goes out before the windows are built, so that its
    // round trip passes while they are; the launch update task, the last
    // step, awaits its answer before the pet shows.
    QCoro::Task<std::optional<AppUpdateInfo>> versionCheck = m_appUpdateManager.checkForUpdates();

    // The lambdas below are stored in controllers, the update manager and the account; the
    // QPointer turns each into a no-op once the delegate is destroyed.
    QPointer<AppDelegate> self(this);
    // Handed to both fortune forms; the prompt renderer they pass in runs only when the account
    // later runs the submitted action.
    auto submit = [self](std::function<QString()> renderPrompt) {
        if (self)
            self->submitIntoConversation(std::move(renderPrompt));
    };
    // Built in the factory's start-up order. Any controller may come back null, and every later
    // use checks it.
    m_petWindowController = m_factory.makePetWindowController();
    m_conversationWindowController = m_factory.makeConversationWindowController();
    m_meditationWindowController = m_factory.makeMeditationWindowController();
    m_loginWindowController = m_factory.makeLoginWindowController();
    m_dailyFortuneWindowController = m_factory.makeDailyFortuneWindowController(submit);
    m_fortuneTellingWindowController = m_factory.makeFortuneTellingWindowController(submit);
    m_musicPlayerWindowController = m_factory.makeMusicPlayerWindowController();
    m_appUpdateWindowController = m_factory.makeAppUpdateWindowController(m_appUpdateManager);
    m_dailyAlmanacReminderWindowController = m_factory.makeDailyAlmanacReminderWindowController();
    // Made but not started: startReminders starts it once the pet has been drawn.
    m_dailyAlmanacReminderScheduler = m_factory.makeDailyAlmanacReminderScheduler();

    // Per-device data follows the account from the first value on, before any window shows.
    if (m_authentication)
        m_authentication->observeScope(this, [this] { applyAccountScope(); });
    // The current scope is also applied directly, before the launch update task can show the pet,
    // so the pet and stores start on the current character's IMEI or on none.
    applyAccountScope();

    // presentPreparedUpdate raises the gate, hides the pet and shows the confirmation panel.
    m_appUpdateManager.onPresentationRequired = [self] {
        if (self)
            self->presentPreparedUpdate();
    };
    m_appUpdateManager.onPreparationFailed = [self] {
        if (self)
            self->resumeAfterUpdatePreparationFailure();
    };
    if (m_authentication) {
        // Any sign-in request from the account opens the login panel, when one was built.
        m_authentication->setOnAuthenticationRequired([self] {
            if (self && self->m_loginWindowController)
                self->m_loginWindowController->show();
        });
        // A failed refresh keeps the stored characters; the account signs out
        // by itself when the session is invalid.
        if (m_authentication->isAuthenticated())
            runInBackground(m_authentication->refreshCharacterInfos(), lcApp, "Refreshing the characters");
    }

    // Observers are in place before the launch task first suspends, so requests posted while the
    // version check is pending are answered.
    observePetRequests();
    // The pet stays hidden until this task shows it: m_isUseBlockedByUpdate starts true, so reopen
    // and "Return to Bottom Right" do nothing before then.
    runInBackground(runLaunchUpdateTask(std::move(versionCheck)), lcApp, "The launch update task");
}

// With no account, or signed out, the scope is nullopt; signed in, it is the current character's
// IMEI.
void AppDelegate::applyAccountScope()
{
    std::optional<QString> imei;
    if (m_authentication && m_authentication->isAuthenticated())
        imei = m_authentication->currentCharacterIMEI();
    applyPersistentStorageScope(imei);
}

// The pet always receives the identity. Deliveries are cleared and the scheduler restarted only
// when at least one store reports a change, so reapplying the same IMEI does nothing more.
void AppDelegate::applyPersistentStorageScope(const std::optional<QString> &deviceIMEI)
{
    if (m_petWindowController)
        m_petWindowController->selectDeviceIMEI(deviceIMEI);
    // Both stores are always asked.
    const bool almanacChanged = m_dailyAlmanacReminderStore && m_dailyAlmanacReminderStore->selectDeviceIMEI(deviceIMEI);
    const bool fortuneChanged = m_dailyFortuneReminderStore && m_dailyFortuneReminderStore->selectDeviceIMEI(deviceIMEI);
    if (!almanacChanged && !fortuneChanged)
        return;
    // Deliveries queued under the previous identity are dropped whenever either store changes
    // scope.
    if (ReminderDeliveryClearing *deliveries = m_factory.reminderDeliveries())
        deliveries->removeAllDeliveries();
    // Stopped in every case, but started again only once m_mayRunReminders is set; before the
    // pet's first frame, startReminders does the first start.
    if (m_dailyAlmanacReminderScheduler) {
        m_dailyAlmanacReminderScheduler->stop();
        if (m_mayRunReminders)
            m_dailyAlmanacReminderScheduler->start();
    }
}

void AppDelegate::continueOnceThePetIsDrawn()
{
    // The reminder scheduler's first pass walks every stored reminder, and
    // the conversation's types compile: both wait for the pet's first frame,
    // or a few seconds where no frame comes.
    const auto *panel = qobject_cast<const QQuickWindow *>(m_petWindowController ? m_petWindowController->panel()
                                                                                  : nullptr);
    // With no pet window, or one that is hidden (as when the update gate keeps it down), no frame
    // will come and the work runs now.
    if (!panel || !panel->isVisible()) {
        continueAfterThePetIsDrawn();
        return;
    }
    // The queued single-shot connection runs the continuation after the first swapped frame; the
    // 5-second timer still fires afterwards, and startReminders returns early on that second pass.
    connect(panel, &QQuickWindow::frameSwapped, this, &AppDelegate::continueAfterThePetIsDrawn,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(std::chrono::seconds(5), this, &AppDelegate::continueAfterThePetIsDrawn);
}

// May run twice, once from the frame and once from the timer.
void AppDelegate::continueAfterThePetIsDrawn()
{
    startReminders();
    // The window users open most, made ready while they have not asked for
    // it yet, so that the first double-click only builds it.
    if (!m_didPrepareForApplicationTermination && m_conversationWindowController)
        m_conversationWindowController->prepareWhileIdle();
}

// std::exchange sets m_mayRunReminders and yields its old value, so only the first call starts the
// scheduler. After termination preparation nothing starts and the flag stays unset.
void AppDelegate::startReminders()
{
    if (m_didPrepareForApplicationTermination || std::exchange(m_mayRunReminders, true))
        return;
    if (m_dailyAlmanacReminderScheduler)
        m_dailyAlmanacReminderScheduler->start();
}

// Nothing is submitted when there is no account. Otherwise the prompt is rendered only when the
// account runs the action, and the conversation is anchored to the pet's frame if the pet
// controller gives one.
void AppDelegate::submitIntoConversation(std::function<QString()> renderPrompt)
{
    QPointer<AppDelegate> self(this);
    auto action = [self, renderPrompt = std::move(renderPrompt)] {
        if (!self || !self->m_conversationWindowController)
            return;
        const std::optional<QRectF> anchor =
            self->m_petWindowController ? self->m_petWindowController->petFrame() : std::nullopt;
        self->m_conversationWindowController->showConversation(renderPrompt(), anchor);
    };
    if (m_authentication)
        m_authentication->requireAuthentication(PetCharacter::selected(), std::move(action));
}

// Each token goes into m_interactionObservers for removal in the destructor. The notification's
// payload is ignored: every handler takes no arguments.
void AppDelegate::observePetRequests()
{
    using namespace NotificationNames;
    auto observe = [this](const char *name, std::function<void()> handler) {
        m_interactionObservers.append(m_center.addObserver(
            QString::fromLatin1(name), this, [handler = std::move(handler)](const Notification &) { handler(); }));
    };
    // Read when a notification arrives, not when the observer is registered.
    auto petFrame = [this] {
        return m_petWindowController ? m_petWindowController->petFrame() : std::nullopt;
    };

    observe(quorrilRequestConversation, [this, petFrame] {
        if (m_conversationWindowController)
            m_conversationWindowController->showConversation(petFrame());
    });
    observe(quorrilRequestMeditation, [this] {
        if (m_meditationWindowController)
            m_meditationWindowController->show(PetCharacter::selected());
    });
    observe(quorrilMeditationWillBeginPlayback, [this] { stopForMeditationPlayback(); });
    observe(quorrilRequestDailyFortune, [this] {
        if (m_dailyFortuneWindowController)
            m_dailyFortuneWindowController->show(PetCharacter::selected());
    });
    observe(quorrilRequestFortuneTelling, [this] {
        if (m_fortuneTellingWindowController)
            m_fortuneTellingWindowController->show(PetCharacter::selected());
    });
    observe(quorrilRequestMusicPlayer, [this] {
        if (m_musicPlayerWindowController)
            m_musicPlayerWindowController->show(PetCharacter::selected());
    });
    // Only the update manager is asked; this delegate reacts through the callbacks set at launch.
    observe(quorrilRequestAppUpdate, [this] { m_appUpdateManager.prepareAvailableUpdate(); });
    observe(quorrilRequestDailyAlmanacReminder, [this] {
        if (m_dailyAlmanacReminderWindowController)
            m_dailyAlmanacReminderWindowController->show(PetCharacter::selected());
    });
    observe(quorrilDidSignOut, [this] { tearDownAfterSignOut(); });
}

// Conversation speech and music stop when meditation audio is about to begin.
void AppDelegate::stopForMeditationPlayback()
{
    // The meditation's own player is another instance and keeps playing.
    if (m_conversationWindowController)
        m_conversationWindowController->stopSpeech();
    if (m_musicPlayerWindowController)
        m_musicPlayerWindowController->stop();
}

// Shared by sign-out and update gating: meditation stops, the forms and the
// sign-in panel close (a pending sign-in action is dropped with it).
void AppDelegate::stopMeditationAndCloseForms()
{
    if (m_meditationWindowController) {
        m_meditationWindowController->stop();
        m_meditationWindowController->orderOut();
        // Each closed form clears its flag in m_activity; tearDownAfterSignOut reads those flags
        // before calling this.
        m_activity.set(Feature::meditation, false);
    }
    if (m_dailyFortuneWindowController) {
        m_dailyFortuneWindowController->orderOut();
        m_activity.set(Feature::dailyFortune, false);
    }
    if (m_fortuneTellingWindowController) {
        m_fortuneTellingWindowController->orderOut();
        m_activity.set(Feature::fortuneTelling, false);
    }
    if (m_loginWindowController)
        m_loginWindowController->close(false);
}

// expiredInUse is read before anything closes, because closing the forms and the music player
// clears the activity flags it checks. The music player's identity is cleared here directly.
void AppDelegate::tearDownAfterSignOut()
{
    // A session the service rejected while the user was at work in a window
    // closes that window with the rest: the sign-in panel opens in its place
    // and says why.
    const bool expiredInUse = m_authentication && m_authentication->hasSessionExpired()
                              && !m_activity.activeFeatures().isEmpty();
    // By now the account scope has already moved every per-device store to no identity.
    if (m_conversationWindowController) {
        m_conversationWindowController->hideAll();
        m_conversationWindowController->clearForSignOut();
    }
    stopMeditationAndCloseForms();
    if (m_musicPlayerWindowController) {
        m_musicPlayerWindowController->stop();
        m_musicPlayerWindowController->selectDeviceIMEI(std::nullopt);
        m_musicPlayerWindowController->orderOut();
        m_activity.set(Feature::musicPlayer, false);
    }
    if (m_dailyAlmanacReminderWindowController)
        m_dailyAlmanacReminderWindowController->close();
    // Sweeps any other visible top-level window still open, keeping only the pet and the tray
    // icon.
    closeNonPetWindows();
    // The login panel opens after the sweep, which would otherwise close it.
    if (expiredInUse && m_loginWindowController)
        m_loginWindowController->show();
}

// Awaits the version check started at launch, then the recovery of any pending update. After each
// suspension it returns if the delegate has been destroyed in the meantime.
QCoro::Task<> AppDelegate::runLaunchUpdateTask(QCoro::Task<std::optional<AppUpdateInfo>> versionCheck)
{
    QPointer<AppDelegate> self(this);
    AppUpdateManager &manager = m_appUpdateManager;
    const std::optional<AppUpdateInfo> update = co_await std::move(versionCheck);
    if (!self)
        co_return;
    const bool recovered = co_await manager.recoverPendingUpdate();
    if (!self)
        co_return;
    // A recovered update has already been presented through onPresentationRequired.
    if (!recovered) {
        // Without a recovered update, no answer or an optional update lifts the gate and shows the
        // pet. A forced update keeps the gate up and starts preparing it, so the pet stays hidden.
        if (!update || !update->isForceUpdate) {
            setUseBlockedByUpdate(false);
            if (m_petWindowController)
                m_petWindowController->show();
        } else {
            manager.prepareAvailableUpdate();
        }
    }
    // Runs in every branch: with the pet hidden, continueOnceThePetIsDrawn finds it invisible and
    // continues at once.
    continueOnceThePetIsDrawn();
    manager.startPeriodicChecks();
    // Set only after periodic checks have started.
    m_hasFinishedLaunchUpdateTask = true;
}

// Raises both gates, hides the pet and shows the confirmation. On the first presentation, when the
// panel is not yet visible, it also ends conversation, meditation, forms and music and closes
// other windows. A repeat call only shows the confirmation again.
void AppDelegate::presentPreparedUpdate()
{
    if (!m_appUpdateWindowController)
        return;
    setUseBlockedByUpdate(true);
    setUpdateConfirmationRequired(true);
    if (m_petWindowController)
        m_petWindowController->hide();
    if (!m_appUpdateWindowController->isPanelVisible()) {
        if (m_conversationWindowController)
            m_conversationWindowController->prepareForApplicationTermination();
        stopMeditationAndCloseForms();
        if (m_musicPlayerWindowController)
            m_musicPlayerWindowController->stop();
        closeNonPetWindows();
    }
    m_appUpdateWindowController->showConfirmation();
}

// Undoes only the gate flags and the hidden pet; windows closed by presentPreparedUpdate stay
// closed.
void AppDelegate::resumeAfterUpdatePreparationFailure()
{
    // A failed update that the user started while the program was usable changes nothing here.
    if (!m_isUseBlockedByUpdate)
        return;
    setUseBlockedByUpdate(false);
    setUpdateConfirmationRequired(false);
    if (m_petWindowController)
        m_petWindowController->show();
}

// The windows to keep are collected first. With no pet controller, only tray windows are kept.
void AppDelegate::closeNonPetWindows()
{
    QSet<const QWindow *> kept;
    if (m_petWindowController)
        kept.insert(m_petWindowController->panel());
    // On X11 the tray icon is a top-level window of ours too; closing it would take the icon away.
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QSystemTrayIconSys"))
            kept.insert(widget->windowHandle());
    }
    // A copy of the list, so windows closed during the loop do not disturb the iteration.
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (!kept.contains(window) && window->isVisible())
            window->close();
    }
}

// Quitting is refused only while a confirmation is pending and the update is not installing; the
// confirmation is then shown again. Otherwise termination is prepared and allowed.
AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    if (!m_isUpdateConfirmationRequired || m_appUpdateManager.phase() == AppUpdateManager::Phase::installing) {
        prepareForApplicationTerminationIfNeeded();
        return TerminateReply::terminateNow;
    }
    if (m_appUpdateWindowController)
        m_appUpdateWindowController->showConfirmation();
    return TerminateReply::terminateCancel;
}

// Runs once, whichever of applicationShouldTerminate and applicationWillTerminate comes first. The
// flag also stops later reminder starts and conversation preparation.
void AppDelegate::prepareForApplicationTerminationIfNeeded()
{
    if (m_didPrepareForApplicationTermination)
        return;
    m_didPrepareForApplicationTermination = true;
    if (m_conversationWindowController)
        m_conversationWindowController->prepareForApplicationTermination();
    if (m_dailyAlmanacReminderScheduler)
        m_dailyAlmanacReminderScheduler->stop();
}

// Prepares termination in case applicationShouldTerminate was not called, then saves the pet's
// position.
void AppDelegate::applicationWillTerminate()
{
    prepareForApplicationTerminationIfNeeded();
    if (m_petWindowController)
        m_petWindowController->savePosition();
}

// Ignored while the gate is up, including launch before the update task lifts it.
void AppDelegate::movePetToDefaultPosition()
{
    if (m_isUseBlockedByUpdate || !m_petWindowController)
        return;
    m_petWindowController->moveToDefaultPosition();
    m_petWindowController->show();
}

// A pending confirmation takes precedence: its panel is shown again and the pet stays hidden.
void AppDelegate::applicationShouldHandleReopen()
{
    if (m_isUpdateConfirmationRequired) {
        if (m_appUpdateWindowController)
            m_appUpdateWindowController->showConfirmation();
        return;
    }
    if (m_isUseBlockedByUpdate || !m_petWindowController)
        return;
    if (m_petWindowController->isPetOffEveryScreen())
        m_petWindowController->moveToDefaultPosition();
    m_petWindowController->show();
}

// Emits on every call, even when the value does not change; the tray menu rereads both flags on
// each signal.
void AppDelegate::setUseBlockedByUpdate(bool blocked)
{
    m_isUseBlockedByUpdate = blocked;
    Q_EMIT isUseBlockedByUpdateChanged();
}

void AppDelegate::setUpdateConfirmationRequired(bool required)
{
    m_isUpdateConfirmationRequired = required;
    Q_EMIT isUpdateConfirmationRequiredChanged();
}

} // namespace quorril
