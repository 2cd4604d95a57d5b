// PetViewModel: what the overlays show (actions, card texts, reminder) and
// the context menu's bindings.
#include "PetViewModel.h"

#include "PetAppearancePreferences.h"
#include "PetContextMenu.h"
#include "l10n/L10n.h"
#include "foundation/Preferences.h"
#include "platform/autostart/LaunchAtLoginService.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderText.h"

namespace quorril {

namespace {
bool isFortune(const DailyAlmanacReminderDelivery &delivery)
{
    return delivery.contentKind == PetReminderContentKind::dailyFortune;
}
} // namespace

QList<PetPluginAction> PetViewModel::visibleHoverActions() const
{
    QList<PetPluginAction> visible;
    // Update-dependent actions appear only when the callback exists and reports an update;
    // always-available actions appear regardless.
    const bool updateKnown = m_env.hasAvailableUpdate && m_env.hasAvailableUpdate();
    for (const auto &action : plugin().hoverActions()) {
        if (action.availability == PetPluginAction::Availability::always || updateKnown)
            visible.append(action);
    }
    return visible;
}

QVariantList PetViewModel::actionsModel(const QList<PetPluginAction> &actions, bool hover) const
{
    // A missing callback counts as false, both for replying and for being able to start an update.
    const bool replying = m_env.isReplying && m_env.isReplying();
    const bool canUpdate = m_env.canStartAvailableUpdate && m_env.canStartAvailableUpdate();
    QVariantList model;
    for (const auto &action : actions) {
        const bool isUpdate = action.availability == PetPluginAction::Availability::appUpdateAvailable;
        L10nKey titleKey = action.titleKey;
        // On hover, an update action may take its title from the environment instead of its own
        // key.
        if (hover && isUpdate && m_env.updateButtonTitleKey)
            titleKey = m_env.updateButtonTitleKey();
        // Hover: non-update actions are always enabled, and update actions only when an update can
        // start. Card: an action is disabled only if it needs an idle conversation while a reply
        // is in progress.
        const bool enabled = hover ? (!isUpdate || canUpdate) : !(action.requiresIdleConversation && replying);
        model.append(QVariantMap{
            {QStringLiteral("id"), action.id},
            {QStringLiteral("title"), L10n::text(titleKey, language())},
            {QStringLiteral("systemImage"), action.systemImage},
            {QStringLiteral("enabled"), enabled},
        });
    }
    return model;
}

QVariantList PetViewModel::hoverActionsModel() const
{
    return actionsModel(visibleHoverActions(), true);
}

QVariantList PetViewModel::cardActionsModel() const
{
    return actionsModel(plugin().cardActions(), false);
}

QVariantMap PetViewModel::artwork() const
{
    const PetCharacterSkin &skin = plugin().skin();
    const PetClosedEyeProfile &eyes = skin.closedEyeProfile;
    const PetBlinkProfile &blink = plugin().blinkProfile();
    return {
        {QStringLiteral("idle"), skin.idleResourceName},
        {QStringLiteral("eyesClosed"), eyes.resourceName},
        {QStringLiteral("sourceOffset"), eyes.sourceOffset},
        {QStringLiteral("maskOffset"), eyes.maskOffset},
        {QStringLiteral("blinkMaskSize"), eyes.blinkMaskSize},
        {QStringLiteral("sleepMaskSize"), eyes.sleepMaskSize},
        {QStringLiteral("maskFeatherRadius"), eyes.maskFeatherRadius},
        {QStringLiteral("closeDuration"), blink.closeAnimationDuration},
        {QStringLiteral("openDuration"), blink.openAnimationDuration},
    };
}

QString PetViewModel::characterGlyph() const
{
    return L10n::text(plugin().copy().glyphKey, language());
}

double PetViewModel::interactionGlyphFontSize() const
{
    if (isChinese())
        return 12;
    // Chinese always uses 12; otherwise a glyph under four characters gets 7.5 and a longer one
    // 6.1.
    return characterGlyph().size() < 4 ? 7.5 : 6.1;
}

QString PetViewModel::cardTitle() const
{
    return L10n::text(plugin().copy().cardTitleKey, language());
}

QString PetViewModel::cardPrompt() const
{
    return L10n::text(plugin().copy().cardPromptKey, language());
}

QVariantList PetViewModel::characterOptions() const
{
    QVariantList options;
    // The value is the character's raw value, the same form selectCharacter accepts.
    for (const PetCharacter character : PetCharacter::allCases)
        options.append(QVariantMap{
            {QStringLiteral("title"), L10n::text(character.plugin().copy().nameKey, language())},
            {QStringLiteral("value"), character.rawValue()},
        });
    return options;
}

// MARK: reminder bubble

bool PetViewModel::hasReminder() const
{
    // Missing center or empty queue both mean no reminder.
    return m_env.deliveries && m_env.deliveries->hasCurrent();
}

QString PetViewModel::reminderText() const
{
    const auto current = m_env.deliveries ? m_env.deliveries->current() : std::nullopt;
    // The thinking preface is removed before display; with no center or delivery this is an empty
    // string.
    return current ? DailyAlmanacReminderText::removingThinkingPreface(current->text) : QString();
}

QUrl PetViewModel::reminderImageURL() const
{
    const auto current = m_env.deliveries ? m_env.deliveries->current() : std::nullopt;
    return current ? current->imageURL : QUrl();
}

QString PetViewModel::reminderSymbol() const
{
    const auto current = m_env.deliveries ? m_env.deliveries->current() : std::nullopt;
    // The fortune kind gets the sun symbol; anything else, including no delivery, gets the
    // calendar.
    return current && isFortune(*current) ? QStringLiteral("sun.max.fill") : QStringLiteral("calendar");
}

void PetViewModel::reminderQueueChanged()
{
    // Computed once, so every step below acts on the same answer.
    const bool nonEmpty = hasReminder();
    if (m_hitTestState) {
        m_hitTestState->setReminderBubbleVisible(nonEmpty);
        if (!nonEmpty)
            m_hitTestState->clearReminderFrames();
    }
    if (nonEmpty) {
        // A new reminder expands the caption and clears the toast, interaction card and quick
        // actions before reminderChanged is emitted.
        setReminderCaptionExpanded(true);
        setToast(std::nullopt);
        setInteractionCardVisible(false);
        setQuickActionsVisible(false);
    }
    Q_EMIT reminderChanged();
    if (nonEmpty)
        markInteraction();
}

void PetViewModel::toggleReminderCaption()
{
    setReminderCaptionExpanded(!m_isReminderCaptionExpanded);
}

void PetViewModel::dismissCurrentReminderDelivery()
{
    // The guard keeps dismissCurrent from being called on a missing center or an empty queue.
    if (hasReminder())
        m_env.deliveries->dismissCurrent();
}

void PetViewModel::openCurrentReminderImage()
{
    const auto current = m_env.deliveries ? m_env.deliveries->current() : std::nullopt;
    // Opening needs a current delivery that has an image and a preview callback.
    if (!current || !current->hasImage() || !m_env.openImagePreview)
        return;
    const bool fortune = isFortune(*current);
    const AppLanguage lang = language();
    m_env.openImagePreview(
        current->imageURL,
        L10n::text(fortune ? L10nKey::imageDailyFortuneTitle : L10nKey::imageDailyAlmanacTitle, lang),
        fortune ? QStringLiteral("sun.max.fill") : QStringLiteral("calendar"),
        L10n::text(fortune ? L10nKey::imageDailyFortuneFileName : L10nKey::imageDailyAlmanacFileName, lang));
}

// MARK: context menu

void PetViewModel::setCharacterScale(double scale)
{
    // The appearance preference and the hit-test state are each updated only if present.
    if (m_env.appearance)
        m_env.appearance->setCharacterScale(scale);
    if (m_hitTestState)
        m_hitTestState->setCharacterScale(scale);
}

void PetViewModel::setPositionLocked(bool locked)
{
    if (m_env.appearance)
        m_env.appearance->setPositionLocked(locked);
    if (m_hitTestState)
        m_hitTestState->setPositionLocked(locked);
}

void PetViewModel::selectCharacter(const QString &rawValue)
{
    // The stored choice falls back to corwinThale, so picking the default when nothing is stored
    // returns early.
    const QString stored = m_env.preferences->string(QString::fromLatin1(PetCharacter::preferenceKey),
                                                     PetCharacter(PetCharacter::corwinThale).rawValue());
    if (rawValue == stored)
        return;
    const auto character = PetCharacter::fromRawValue(rawValue);
    // An unknown raw value or a missing authentication hook ends the selection without any change.
    if (!character || !m_env.requireAuthenticationForCharacter)
        return;
    // The QPointer lets a callback that arrives after the view model is destroyed return without
    // touching it.
    QPointer<PetViewModel> self(this);
    const PetCharacter chosen = *character;
    m_env.requireAuthenticationForCharacter(chosen, [self, chosen] {
        if (!self)
            return;
        // The preference is written only once authentication has succeeded.
        self->m_env.preferences->setString(QString::fromLatin1(PetCharacter::preferenceKey), chosen.rawValue());
        if (self->m_env.selectCharacterInfo)
            self->m_env.selectCharacterInfo(chosen);
    });
}

void PetViewModel::selectLanguage(const QString &rawValue)
{
    m_env.preferences->setString(QString::fromLatin1(AppLanguage::preferenceKey), rawValue);
}

void PetViewModel::setLaunchAtLoginEnabled(bool enabled)
{
    if (!m_env.launchAtLogin)
        return;
    QString error;
    const bool ok = enabled ? m_env.launchAtLogin->registerApp(&error) : m_env.launchAtLogin->unregisterApp(&error);
    // The status is refreshed whether or not the call succeeded, so the menu reflects the actual
    // state.
    refreshLaunchAtLogin();
    if (!ok) {
        showToast(PetToast{QStringLiteral("exclamationmark.triangle.fill"),
                           L10n::text(L10nKey::launchAtLoginFailed, language())});
    } else if (m_env.launchAtLogin->status() == LaunchAtLoginService::Status::requiresApproval) {
        showToast(PetToast{QStringLiteral("gear.badge"),
                           L10n::text(L10nKey::launchAtLoginRequiresApproval, language())});
    }
}

void PetViewModel::signOut()
{
    if (m_env.signOut)
        m_env.signOut();
}

void PetViewModel::showContextMenu(QPointF globalPosition)
{
    PetContextMenu::popup(*this, globalPosition.toPoint());
}

void PetViewModel::quit()
{
    if (m_env.quit)
        m_env.quit();
}

} // namespace quorril
