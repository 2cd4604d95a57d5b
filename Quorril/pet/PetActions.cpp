/*
 * Turns pointer events and button presses into the visibility of the hover strip and interaction
 * card, and into plugin actions and feature requests. The constructor wires view-model signals and
 * notification-center observers. Hover and click go through two delayed tasks, a 1.2 s strip hide
 * and a 240 ms single-click wait. Button models come from the plugin's hover and card actions,
 * enabled according to the environment's update and reply state. Each press re-checks those gates
 * before performPluginAction, which may wait for authentication and then hands the plugin a
 * context of guarded callbacks. A feature request closes the overlays and posts a notification
 * asynchronously.
 */
#include "PetActions.h"

#include "PetViewModel.h"
#include "common/AppFeatureActivity.h"
#include "common/NotificationNames.h"
#include "l10n/L10n.h"
#include "foundation/NotificationCenter.h"

#include <QPointer>
#include <algorithm>
#include <cmath>

namespace quorril {

using namespace std::chrono_literals;
namespace Names = NotificationNames;

PetActions::PetActions(PetViewModel &pet)
    : m_pet(pet)
{
    wire();
}

PetActions::~PetActions()
{
    // Both tasks' callbacks capture `this`, so they are cancelled before the object goes away.
    m_hoverHideTask.cancel();
    m_singleClickTask.cancel();
}

void PetActions::wire()
{
    // Character and language change the localized titles as well as the action lists. External
    // state changes only which actions are shown and enabled.
    const auto textsAndActionsChanged = [this] {
        Q_EMIT textsChanged();
        Q_EMIT actionsChanged();
    };
    connect(&m_pet, &PetViewModel::characterChanged, this, textsAndActionsChanged);
    connect(&m_pet, &PetViewModel::languageChanged, this, textsAndActionsChanged);
    connect(&m_pet, &PetViewModel::externalStateChanged, this, &PetActions::actionsChanged);

    NotificationCenter &center = *m_pet.environment().center;
    center.addObserver(QString::fromLatin1(Names::quorrilPrimaryClick), this, [this](const Notification &note) {
        const QVariant count = note.userInfo.value(QString::fromLatin1(Names::clickCountKey));
        // Only integer types count as a click count. A missing, floating or string value is
        // treated as a single click.
        const bool isInteger = count.typeId() == QMetaType::Int || count.typeId() == QMetaType::LongLong
                               || count.typeId() == QMetaType::UInt || count.typeId() == QMetaType::ULongLong;
        handlePrimaryClick(isInteger ? count.toInt() : 1);
    });
    center.addObserver(QString::fromLatin1(Names::quorrilDismissInteractionCard), this,
                       [this](const Notification &) {
                           // Ignored unless the card is open, so a dismissal does not write the
                           // hit-test flag again.
                           if (m_isInteractionCardVisible)
                               closeInteractionCard();
                       });
    center.addObserver(QString::fromLatin1(Names::quorrilPerformInteractionCardAction), this,
                       [this](const Notification &note) {
                           const QVariant id = note.userInfo.value(QString::fromLatin1(Names::interactionCardActionIDKey));
                           // A non-string action id is ignored.
                           if (id.typeId() == QMetaType::QString)
                               performInteractionCardAction(id.toString());
                       });
}

const PetCharacterPlugin &PetActions::plugin() const
{
    return m_pet.plugin();
}

bool PetActions::canStartAvailableUpdate() const
{
    const PetViewEnvironment &env = m_pet.environment();
    // Both environment hooks are optional. An unset hook reads as false.
    return env.canStartAvailableUpdate && env.canStartAvailableUpdate();
}

bool PetActions::isReplying() const
{
    const PetViewEnvironment &env = m_pet.environment();
    return env.isReplying && env.isReplying();
}

// MARK: what the strip and the card show

QList<PetPluginAction> PetActions::visibleHoverActions() const
{
    QList<PetPluginAction> visible;
    const PetViewEnvironment &env = m_pet.environment();
    const bool updateKnown = env.hasAvailableUpdate && env.hasAvailableUpdate();
    for (const auto &action : plugin().hoverActions()) {
        // Actions that are not `always` are shown only while the environment reports an update.
        if (action.availability == PetPluginAction::Availability::always || updateKnown)
            visible.append(action);
    }
    return visible;
}

QVariantList PetActions::actionsModel(const QList<PetPluginAction> &actions, bool hover) const
{
    const PetViewEnvironment &env = m_pet.environment();
    const bool replying = isReplying();
    const bool canUpdate = canStartAvailableUpdate();
    const AppLanguage language = m_pet.language();
    QVariantList model;
    for (const auto &action : actions) {
        const bool isUpdate = action.availability == PetPluginAction::Availability::appUpdateAvailable;
        L10nKey titleKey = action.titleKey;
        // On the strip, an update button may take its title from the environment instead of the
        // plugin.
        if (hover && isUpdate && env.updateButtonTitleKey)
            titleKey = env.updateButtonTitleKey();
        // Hover: non-update buttons are always enabled, and update buttons only when an update can
        // start. Card: a button is disabled only if it needs an idle conversation while a reply is
        // running.
        const bool enabled = hover ? (!isUpdate || canUpdate) : !(action.requiresIdleConversation && replying);
        model.append(QVariant::fromValue(
            PetActionButton{action.id, L10n::text(titleKey, language), action.systemImage, enabled}));
    }
    return model;
}

QVariantList PetActions::hoverActionsModel() const
{
    return actionsModel(visibleHoverActions(), true);
}

QVariantList PetActions::cardActionsModel() const
{
    return actionsModel(plugin().cardActions(), false);
}

QString PetActions::characterGlyph() const
{
    return L10n::text(plugin().copy().glyphKey, m_pet.language());
}

double PetActions::interactionGlyphFontSize() const
{
    if (m_pet.isChinese())
        return 12;
    // Chinese always gets 12. Otherwise the glyph's length picks the size: 3 characters gives 7.5,
    // and 5 characters gives 6.1.
    return characterGlyph().size() < 4 ? 7.5 : 6.1;
}

QString PetActions::cardTitle() const
{
    return L10n::text(plugin().copy().cardTitleKey, m_pet.language());
}

QString PetActions::cardPrompt() const
{
    return L10n::text(plugin().copy().cardPromptKey, m_pet.language());
}

// MARK: visibility (each mirrors what the window side and feature activity need)

void PetActions::setQuickActionsVisible(bool value)
{
    // Returns early so the feature activity and the signal fire only on a real change.
    if (m_isQuickActionsVisible == value)
        return;
    m_isQuickActionsVisible = value;
    if (PetHitTestState *state = m_pet.hitTestState())
        state->setAreQuickActionsVisible(value);
    m_pet.environment().featureActivity->set(AppFeatureActivity::Feature::petQuickActions, value);
    Q_EMIT isQuickActionsVisibleChanged();
}

void PetActions::setInteractionCardVisible(bool value)
{
    // The hit-test flag is written on every path, also when it already holds.
    if (PetHitTestState *state = m_pet.hitTestState())
        state->setInteractionCardVisible(value);
    // Beyond the hit-test flag, work and signals happen only on a change.
    if (m_isInteractionCardVisible == value)
        return;
    m_isInteractionCardVisible = value;
    m_pet.environment().featureActivity->set(AppFeatureActivity::Feature::petInteractionCard, value);
    Q_EMIT isInteractionCardVisibleChanged();
}

void PetActions::cancelPendingClick()
{
    m_singleClickTask.cancel();
}

// MARK: pointer

void PetActions::handleHover(double x, double y)
{
    m_pet.idleLife()->markInteraction();
    // Cancels a pending hide, so moving back in keeps the strip.
    m_hoverHideTask.cancel();
    if (!m_isHovering) {
        m_isHovering = true;
        Q_EMIT isHoveringChanged();
    }
    // In steps of an eighth (a third of a pixel of shift, 0.07 degree of lean):
    // the figure turns only when the turn shows, not on every motion event.
    const auto look = [](double offset) { return std::round(std::clamp(offset, -1.0, 1.0) * 8) / 8; };
    // Offsets are taken relative to (155, 205) and scaled to -1..1. Example: x = 232.5 gives 77.5
    // / 155 = 0.5, and x = 170 gives 0.097, which rounds to 1/8 = 0.125.
    m_pet.idleLife()->setLookOffset(QSizeF(look((x - 155) / 155), look((y - 205) / 205)));
    setQuickActionsVisible(true);
}

void PetActions::handleHoverEnded()
{
    if (m_isHovering) {
        m_isHovering = false;
        Q_EMIT isHoveringChanged();
    }
    m_pet.idleLife()->setLookOffset(QSizeF(0, 0));
    // The check guards the case where hover resumed without the task being cancelled.
    m_hoverHideTask.start(m_pet.environment().clock, this, 1200ms, [this] {
        if (!m_isHovering)
            setQuickActionsVisible(false);
    });
}

void PetActions::handlePrimaryClick(int count)
{
    m_pet.idleLife()->markInteraction();
    // A click cancels the previous click's pending card. So in a double click, count 1 schedules
    // the card, and count 2 within 240 ms cancels it and opens the conversation instead.
    m_singleClickTask.cancel();
    if (count >= 2) {
        requestConversation();
        return;
    }
    m_singleClickTask.start(m_pet.environment().clock, this, 240ms, [this] { presentInteractionCard(); });
}

// MARK: card and strip actions

void PetActions::presentInteractionCard()
{
    m_pet.idleLife()->markInteraction();
    // Opening the card clears any toast and hides the strip.
    m_pet.toast()->clear();
    setInteractionCardVisible(true);
    setQuickActionsVisible(false);
}

void PetActions::closeInteractionCard()
{
    setInteractionCardVisible(false);
}

void PetActions::pressHoverAction(const QString &id)
{
    // The id is looked up only among visible actions, so a hidden update action or an unknown id
    // does nothing.
    for (const auto &action : visibleHoverActions()) {
        if (action.id != id)
            continue;
        if (action.availability == PetPluginAction::Availability::appUpdateAvailable && !canStartAvailableUpdate())
            return; // drawn disabled
        m_pet.idleLife()->markInteraction();
        performPluginAction(action);
        return;
    }
}

void PetActions::pressCardAction(const QString &id)
{
    for (const auto &action : plugin().cardActions()) {
        if (action.id != id)
            continue;
        // Availability is not checked here. performPluginAction checks it after the card has
        // already closed.
        if (action.requiresIdleConversation && isReplying())
            return; // drawn disabled
        m_pet.idleLife()->markInteraction();
        setInteractionCardVisible(false);
        performPluginAction(action);
        return;
    }
}

void PetActions::performInteractionCardAction(const QString &id)
{
    // Routed actions only act on an open card.
    if (!m_isInteractionCardVisible)
        return;
    const QList<PetPluginAction> actions = plugin().cardActions();
    const auto found = std::find_if(actions.begin(), actions.end(), [&](const auto &a) { return a.id == id; });
    if (found == actions.end())
        return;
    // Any availability other than `always` requires that an update can start.
    const bool available =
        found->availability == PetPluginAction::Availability::always || canStartAvailableUpdate();
    const bool idleEnough = !found->requiresIdleConversation || !isReplying();
    if (!available || !idleEnough)
        return;
    m_pet.idleLife()->markInteraction();
    setInteractionCardVisible(false);
    performPluginAction(*found);
}

void PetActions::performPluginAction(const PetPluginAction &action)
{
    // Public entry point, so it repeats the press-time gates itself.
    if (action.availability == PetPluginAction::Availability::appUpdateAvailable && !canStartAvailableUpdate())
        return;
    if (action.requiresIdleConversation && isReplying())
        return;
    // The character is copied at press time, so an action delayed by authentication still runs on
    // the plugin it was pressed on.
    const PetCharacter character = m_pet.selectedCharacter();
    // The QPointer lets delayed work become a no-op if this object has been destroyed.
    QPointer<PetActions> self(this);
    auto work = [self, character, action] {
        if (!self)
            return;
        character.plugin().perform(action, self->pluginActionContext());
    };
    const PetViewEnvironment &env = m_pet.environment();
    // Authentication is used only when the action asks for it and the environment supplies a hook.
    // Otherwise the action runs immediately.
    if (action.requiresAuthentication && env.requireAuthentication)
        env.requireAuthentication(work);
    else
        work();
}

PetPluginActionContext PetActions::pluginActionContext()
{
    QPointer<PetActions> self(this);
    // Wraps a member function as a closure that does nothing once this object is gone, so plugins
    // can keep the context.
    auto call = [self](void (PetActions::*member)()) {
        return [self, member] {
            if (self)
                (self.data()->*member)();
        };
    };
    PetPluginActionContext context;
    context.openConversation = call(&PetActions::requestConversation);
    context.openMeditation = call(&PetActions::requestMeditation);
    context.openDailyFortune = call(&PetActions::requestDailyFortune);
    context.openMusicPlayer = call(&PetActions::requestMusicPlayer);
    context.openDailyAlmanacReminder = call(&PetActions::requestDailyAlmanacReminder);
    context.openAppUpdate = call(&PetActions::requestAppUpdate);
    context.presentInteractionCard = call(&PetActions::presentInteractionCard);
    context.showMessage = [self](const QString &systemImage, L10nKey key) {
        if (self)
            self->showPluginMessage(systemImage, key);
    };
    return context;
}

void PetActions::requestFeature(const char *notificationName)
{
    // Every feature request clears the toast and closes both overlays before posting.
    m_pet.idleLife()->markInteraction();
    m_pet.toast()->clear();
    setInteractionCardVisible(false);
    setQuickActionsVisible(false);
    // Posted after this turn, so the overlays have started closing first.
    m_pet.environment().center->postAsync(QString::fromLatin1(notificationName));
}

void PetActions::requestConversation() { requestFeature(Names::quorrilRequestConversation); }
void PetActions::requestMeditation() { requestFeature(Names::quorrilRequestMeditation); }
void PetActions::requestDailyFortune() { requestFeature(Names::quorrilRequestDailyFortune); }
void PetActions::requestMusicPlayer() { requestFeature(Names::quorrilRequestMusicPlayer); }
void PetActions::requestDailyAlmanacReminder() { requestFeature(Names::quorrilRequestDailyAlmanacReminder); }
void PetActions::requestAppUpdate() { requestFeature(Names::quorrilRequestAppUpdate); }

void PetActions::showPluginMessage(const QString &systemImage, L10nKey messageKey)
{
    // A plugin message replaces the strip with a toast localized in the current language.
    setQuickActionsVisible(false);
    m_pet.toast()->show(PetToast{systemImage, L10n::text(messageKey, m_pet.language())});
}

} // namespace quorril
