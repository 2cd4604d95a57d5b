#include "PetViewModel.h"

#include "PetAppearancePreferences.h"
#include "kit/AppFeatureActivity.h"
#include "kit/AppNotificationNames.h"
#include "l10n/L10n.h"
#include "foundation/AppNotificationCenter.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "platform/autostart/LaunchAtLoginService.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderText.h"

#include <QPointer>
#include <algorithm>

namespace quorril {

using namespace std::chrono_literals;
namespace Names = AppNotificationNames;

namespace {
const QString selectedCharacterKey = QString::fromLatin1(PetCharacter::preferenceKey);
const QString languageKey = QString::fromLatin1(AppLanguage::preferenceKey);
} // namespace

PetViewModel::PetViewModel(QObject *parent)
    : PetViewModel(PetViewEnvironment::standard(), nullptr, parent)
{
}

PetViewModel::PetViewModel(PetViewEnvironment environment, PetHitTestState *hitTestState, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_hitTestState(hitTestState)
{
    m_lastInteraction = m_env.clock->now();
    m_isLaunchAtLoginEnabled = m_env.launchAtLogin && m_env.launchAtLogin->isEnabled();
    m_motion = new PetIdleMotion(m_env.clock, this);
    wire();
}

PetViewModel::~PetViewModel()
{
    // Ends every task quietly; they hold no strong reference to the model.
    for (auto *task : {&m_hoverHideTask, &m_singleClickTask, &m_toastTask, &m_blinkTask, &m_longIdleTask})
        cancel(*task);
}

double PetViewModel::overlayTop(double characterScale, double nominalHeight, double gap)
{
    return std::max(786.0 - 184.5 * characterScale - nominalHeight - gap, 4.0);
}

void PetViewModel::wire()
{
    connect(m_env.preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == selectedCharacterKey) {
            Q_EMIT characterChanged();
            Q_EMIT textsChanged();
            Q_EMIT actionsChanged();
            restartBlinkTask();
        } else if (key == languageKey) {
            Q_EMIT languageChanged();
            Q_EMIT textsChanged();
            Q_EMIT actionsChanged();
            Q_EMIT reminderChanged();
        }
    });
    if (m_env.appearance) {
        connect(m_env.appearance, &PetAppearancePreferences::characterScaleChanged, this,
                &PetViewModel::appearanceChanged);
        connect(m_env.appearance, &PetAppearancePreferences::isPositionLockedChanged, this,
                &PetViewModel::appearanceChanged);
    }
    if (m_env.deliveries)
        connect(m_env.deliveries, &DailyAlmanacReminderDeliveryCenter::queueChanged, this,
                &PetViewModel::reminderQueueChanged);
    if (m_env.observeExternalState)
        m_env.observeExternalState(this, [this] {
            Q_EMIT externalStateChanged();
            Q_EMIT actionsChanged();
        });

    auto &center = *m_env.center;
    center.addObserver(QString::fromLatin1(Names::quorrilFeatureDidBecomeActive), this,
                       [this](const AppNotification &) { markInteraction(); });
    center.addObserver(QString::fromLatin1(Names::quorrilDailyAlmanacReminderDue), this,
                       [this](const AppNotification &note) {
                           if (!m_env.deliveries
                               || note.object.metaType() != QMetaType::fromType<DailyAlmanacReminderDelivery>())
                               return;
                           m_env.deliveries->enqueue(note.object.value<DailyAlmanacReminderDelivery>());
                       });
    center.addObserver(QString::fromLatin1(Names::quorrilDismissReminderBubble), this,
                       [this](const AppNotification &) { dismissCurrentReminderDelivery(); });
    center.addObserver(QString::fromLatin1(Names::quorrilOpenReminderImage), this,
                       [this](const AppNotification &) { openCurrentReminderImage(); });
    center.addObserver(QString::fromLatin1(Names::quorrilPrimaryClick), this, [this](const AppNotification &note) {
        const QVariant count = note.userInfo.value(QString::fromLatin1(Names::clickCountKey));
        const bool isInteger = count.typeId() == QMetaType::Int || count.typeId() == QMetaType::LongLong
                               || count.typeId() == QMetaType::UInt || count.typeId() == QMetaType::ULongLong;
        handlePrimaryClick(isInteger ? count.toInt() : 1);
    });
    center.addObserver(QString::fromLatin1(Names::quorrilDismissInteractionCard), this,
                       [this](const AppNotification &) {
                           if (m_isInteractionCardVisible)
                               closeInteractionCard();
                       });
    center.addObserver(QString::fromLatin1(Names::quorrilPerformInteractionCardAction), this,
                       [this](const AppNotification &note) {
                           const QVariant id = note.userInfo.value(QString::fromLatin1(Names::interactionCardActionIDKey));
                           if (id.typeId() == QMetaType::QString)
                               performInteractionCardAction(id.toString());
                       });
    center.addObserver(QString::fromLatin1(Names::quorrilDidSignOut), this, [this](const AppNotification &) {
        m_env.preferences->setString(selectedCharacterKey, PetCharacter(PetCharacter::corwinThale).rawValue());
        setQuickActionsVisible(false);
        setInteractionCardVisible(false);
    });
}

void PetViewModel::setHitTestState(PetHitTestState *state)
{
    if (m_hitTestState == state)
        return;
    m_hitTestState = state;
    Q_EMIT hitTestStateChanged();
    if (m_isOnScreen && state) {
        state->setReminderBubbleVisible(hasReminder());
        state->setReminderCaptionExpanded(m_isReminderCaptionExpanded);
    }
}

PetCharacter PetViewModel::selectedCharacter() const
{
    return PetCharacter::selected(*m_env.preferences);
}

AppLanguage PetViewModel::language() const
{
    return AppLanguage::displayed(*m_env.preferences, AppLanguage::systemPreferredLanguages());
}

double PetViewModel::characterScale() const
{
    return m_env.appearance ? m_env.appearance->characterScale() : 1.0;
}

bool PetViewModel::isPositionLocked() const
{
    return m_env.appearance && m_env.appearance->isPositionLocked();
}

bool PetViewModel::isAuthenticated() const
{
    return m_env.isAuthenticated && m_env.isAuthenticated();
}

QString PetViewModel::blinkTaskID() const
{
    return selectedCharacterRawValue() + QLatin1Char(':')
           + (m_isSleeping ? QStringLiteral("true") : QStringLiteral("false"));
}

// MARK: lifecycle

void PetViewModel::appear()
{
    if (m_isOnScreen)
        return;
    m_isOnScreen = true;
    if (m_hitTestState) {
        m_hitTestState->setReminderBubbleVisible(hasReminder());
        m_hitTestState->setReminderCaptionExpanded(m_isReminderCaptionExpanded);
    }
    refreshLaunchAtLogin();
    restartBlinkTask();
    m_longIdleTask = CancellationToken();
    runLongIdleLoop(*m_longIdleTask);
    updateIdleMotion();
}

void PetViewModel::disappear()
{
    if (!m_isOnScreen)
        return;
    m_isOnScreen = false;
    cancel(m_blinkTask);
    m_runningBlinkTaskID.clear();
    cancel(m_longIdleTask);
    updateIdleMotion();
    m_env.featureActivity->set(AppFeatureActivity::Feature::petQuickActions, false);
    m_env.featureActivity->set(AppFeatureActivity::Feature::petInteractionCard, false);
    if (m_hitTestState)
        m_hitTestState->setReminderBubbleVisible(false);
}

void PetViewModel::refreshLaunchAtLogin()
{
    const bool enabled = m_env.launchAtLogin && m_env.launchAtLogin->isEnabled();
    m_isLaunchAtLoginEnabled = enabled;
    Q_EMIT isLaunchAtLoginEnabledChanged();
}

void PetViewModel::updateIdleMotion()
{
    m_motion->setBreathing(m_isOnScreen && !m_isSleeping);
    m_motion->setLettersRunning(m_isOnScreen && m_isSleeping);
}

void PetViewModel::cancel(std::optional<CancellationToken> &task)
{
    if (!task)
        return;
    const CancellationToken token = *task;
    task.reset();
    token.cancel();
}

QCoro::Task<> PetViewModel::runDelayed(std::chrono::milliseconds delay, CancellationToken token,
                                       std::function<void()> work)
{
    QPointer<PetViewModel> self(this);
    co_await m_env.clock->sleep(delay, token);
    // An early end of the wait is no error; only cancellation stops the work.
    if (token.isCancelled() || !self)
        co_return;
    work();
}

// MARK: state setters (each mirrors what the window side and feature activity need)

void PetViewModel::setBlinking(bool value)
{
    if (m_isBlinking == value)
        return;
    m_isBlinking = value;
    Q_EMIT isBlinkingChanged();
}

void PetViewModel::setSleeping(bool value)
{
    if (m_isSleeping == value)
        return;
    m_isSleeping = value;
    Q_EMIT isSleepingChanged();
    updateIdleMotion();
    restartBlinkTask();
}

void PetViewModel::setQuickActionsVisible(bool value)
{
    if (m_isQuickActionsVisible == value)
        return;
    m_isQuickActionsVisible = value;
    if (m_hitTestState)
        m_hitTestState->setAreQuickActionsVisible(value);
    m_env.featureActivity->set(AppFeatureActivity::Feature::petQuickActions, value);
    Q_EMIT isQuickActionsVisibleChanged();
}

void PetViewModel::setInteractionCardVisible(bool value)
{
    // The hit-test flag is written on every path, also when it already holds.
    if (m_hitTestState)
        m_hitTestState->setInteractionCardVisible(value);
    if (m_isInteractionCardVisible == value)
        return;
    m_isInteractionCardVisible = value;
    m_env.featureActivity->set(AppFeatureActivity::Feature::petInteractionCard, value);
    Q_EMIT isInteractionCardVisibleChanged();
}

void PetViewModel::setReminderCaptionExpanded(bool value)
{
    if (m_isReminderCaptionExpanded == value)
        return;
    m_isReminderCaptionExpanded = value;
    if (m_hitTestState)
        m_hitTestState->setReminderCaptionExpanded(value);
    Q_EMIT isReminderCaptionExpandedChanged();
}

void PetViewModel::setLookOffset(QSizeF value)
{
    if (m_lookOffset == value)
        return;
    m_lookOffset = value;
    Q_EMIT lookOffsetChanged();
}

void PetViewModel::setToast(std::optional<PetToast> toast)
{
    if (m_toast == toast)
        return;
    m_toast = std::move(toast);
    Q_EMIT toastChanged();
}

// MARK: interaction

void PetViewModel::markInteraction()
{
    m_lastInteraction = m_env.clock->now();
    if (m_isSleeping)
        wakeUp();
}

void PetViewModel::wakeUp()
{
    setSleeping(false);
}

void PetViewModel::handleHover(double x, double y)
{
    markInteraction();
    cancel(m_hoverHideTask);
    if (!m_isHovering) {
        m_isHovering = true;
        Q_EMIT isHoveringChanged();
    }
    setLookOffset(QSizeF(std::clamp((x - 155) / 155, -1.0, 1.0), std::clamp((y - 205) / 205, -1.0, 1.0)));
    setQuickActionsVisible(true);
}

void PetViewModel::handleHoverEnded()
{
    if (m_isHovering) {
        m_isHovering = false;
        Q_EMIT isHoveringChanged();
    }
    setLookOffset(QSizeF(0, 0));
    cancel(m_hoverHideTask);
    m_hoverHideTask = CancellationToken();
    runDelayed(1200ms, *m_hoverHideTask, [this] {
        m_hoverHideTask.reset();
        if (!m_isHovering)
            setQuickActionsVisible(false);
    });
}

void PetViewModel::handlePrimaryClick(int count)
{
    markInteraction();
    cancel(m_singleClickTask);
    if (count >= 2) {
        requestConversation();
        return;
    }
    m_singleClickTask = CancellationToken();
    runDelayed(240ms, *m_singleClickTask, [this] {
        m_singleClickTask.reset();
        presentInteractionCard();
    });
}

void PetViewModel::presentInteractionCard()
{
    markInteraction();
    cancel(m_toastTask);
    setToast(std::nullopt);
    setInteractionCardVisible(true);
    setQuickActionsVisible(false);
}

void PetViewModel::closeInteractionCard()
{
    setInteractionCardVisible(false);
}

void PetViewModel::pressHoverAction(const QString &id)
{
    for (const auto &action : visibleHoverActions()) {
        if (action.id != id)
            continue;
        if (action.availability == PetPluginAction::Availability::appUpdateAvailable
            && !(m_env.canStartAvailableUpdate && m_env.canStartAvailableUpdate()))
            return; // drawn disabled
        markInteraction();
        performPluginAction(action);
        return;
    }
}

void PetViewModel::pressCardAction(const QString &id)
{
    for (const auto &action : plugin().cardActions()) {
        if (action.id != id)
            continue;
        if (action.requiresIdleConversation && m_env.isReplying && m_env.isReplying())
            return; // drawn disabled
        markInteraction();
        setInteractionCardVisible(false);
        performPluginAction(action);
        return;
    }
}

void PetViewModel::performInteractionCardAction(const QString &id)
{
    if (!m_isInteractionCardVisible)
        return;
    const QList<PetPluginAction> actions = plugin().cardActions();
    const auto found = std::find_if(actions.begin(), actions.end(), [&](const auto &a) { return a.id == id; });
    if (found == actions.end())
        return;
    const bool available = found->availability == PetPluginAction::Availability::always
                           || (m_env.canStartAvailableUpdate && m_env.canStartAvailableUpdate());
    const bool idleEnough = !found->requiresIdleConversation || !(m_env.isReplying && m_env.isReplying());
    if (!available || !idleEnough)
        return;
    markInteraction();
    setInteractionCardVisible(false);
    performPluginAction(*found);
}

void PetViewModel::performPluginAction(const PetPluginAction &action)
{
    if (action.availability == PetPluginAction::Availability::appUpdateAvailable
        && !(m_env.canStartAvailableUpdate && m_env.canStartAvailableUpdate()))
        return;
    if (action.requiresIdleConversation && m_env.isReplying && m_env.isReplying())
        return;
    const PetCharacter character = selectedCharacter();
    QPointer<PetViewModel> self(this);
    auto work = [self, character, action] {
        if (!self)
            return;
        character.plugin().perform(action, self->pluginActionContext());
    };
    if (action.requiresAuthentication && m_env.requireAuthentication)
        m_env.requireAuthentication(work);
    else
        work();
}

PetPluginActionContext PetViewModel::pluginActionContext()
{
    QPointer<PetViewModel> self(this);
    auto call = [self](void (PetViewModel::*member)()) {
        return [self, member] {
            if (self)
                (self.data()->*member)();
        };
    };
    PetPluginActionContext context;
    context.openConversation = call(&PetViewModel::requestConversation);
    context.openMeditation = call(&PetViewModel::requestMeditation);
    context.openDailyFortune = call(&PetViewModel::requestDailyFortune);
    context.openMusicPlayer = call(&PetViewModel::requestMusicPlayer);
    context.openDailyAlmanacReminder = call(&PetViewModel::requestDailyAlmanacReminder);
    context.openAppUpdate = call(&PetViewModel::requestAppUpdate);
    context.presentInteractionCard = call(&PetViewModel::presentInteractionCard);
    context.showMessage = [self](const QString &systemImage, L10nKey key) {
        if (self)
            self->showPluginMessage(systemImage, key);
    };
    return context;
}

void PetViewModel::requestFeature(const char *notificationName)
{
    markInteraction();
    cancel(m_toastTask);
    setToast(std::nullopt);
    setInteractionCardVisible(false);
    setQuickActionsVisible(false);
    // Posted after this turn, so the overlays have started closing first.
    m_env.center->postAsync(QString::fromLatin1(notificationName));
}

void PetViewModel::requestConversation() { requestFeature(Names::quorrilRequestConversation); }
void PetViewModel::requestMeditation() { requestFeature(Names::quorrilRequestMeditation); }
void PetViewModel::requestDailyFortune() { requestFeature(Names::quorrilRequestDailyFortune); }
void PetViewModel::requestMusicPlayer() { requestFeature(Names::quorrilRequestMusicPlayer); }
void PetViewModel::requestDailyAlmanacReminder() { requestFeature(Names::quorrilRequestDailyAlmanacReminder); }
void PetViewModel::requestAppUpdate() { requestFeature(Names::quorrilRequestAppUpdate); }

void PetViewModel::showPluginMessage(const QString &systemImage, L10nKey messageKey)
{
    setQuickActionsVisible(false);
    showToast(PetToast{systemImage, L10n::text(messageKey, language())});
}

void PetViewModel::showToast(const PetToast &toast)
{
    markInteraction();
    cancel(m_toastTask);
    setInteractionCardVisible(false);
    setToast(toast);
    m_toastTask = CancellationToken();
    runDelayed(3600ms, *m_toastTask, [this] {
        m_toastTask.reset();
        setToast(std::nullopt);
    });
}

// MARK: sleep

void PetViewModel::enterSleep()
{
    cancel(m_toastTask);
    cancel(m_singleClickTask);
    setBlinking(false);
    setInteractionCardVisible(false);
    setQuickActionsVisible(false);
    setToast(std::nullopt);
    setLookOffset(QSizeF(0, 0));
    setSleeping(true);
}

} // namespace quorril
