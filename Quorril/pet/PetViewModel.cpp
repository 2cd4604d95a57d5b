/*
 * Backs PetView.qml. The constructor copies the environment, reads the autostart switch, and wires
 * sources to the view's change signals: preference writes to the character and language keys,
 * appearance changes, outside state, write failures and the sign-out notification. Character,
 * language, scale and lock are read fresh on every call rather than cached, so each signal only
 * tells QML to read again. appear() and disappear() gate hit-test publishing and idle life. The
 * context-menu methods write through the environment and mirror scale and lock into the hit-test
 * state.
 */
#include "PetViewModel.h"

#include "PetOverlayLayout.h"

#include "PetAppearancePreferences.h"
#include "PetContextMenu.h"
#include "common/AppFeatureActivity.h"
#include "common/NotificationNames.h"
#include "l10n/L10n.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Preferences.h"
#include "platform/autostart/LaunchAtLoginService.h"

#include <QPointer>
#include <algorithm>

namespace quorril {

namespace Names = NotificationNames;

namespace {
// Built once, so the valueChanged handler compares ready QStrings.
const QString selectedCharacterKey = QString::fromLatin1(PetCharacter::preferenceKey);
const QString languageKey = QString::fromLatin1(AppLanguage::preferenceKey);
} // namespace

// The constructor QML uses: it runs against standard() with no hit-test state, which QML sets
// later through the hitTestState property.
PetViewModel::PetViewModel(QObject *parent)
    : PetViewModel(PetViewEnvironment::standard(), nullptr, parent)
{
}

PetViewModel::PetViewModel(PetViewEnvironment environment, PetHitTestState *hitTestState, QObject *parent)
    : QObject(parent)
    , m_env(std::move(environment))
    , m_hitTestState(hitTestState)
{
    // False when the environment has no autostart service.
    m_isLaunchAtLoginEnabled = m_env.launchAtLogin && m_env.launchAtLogin->isEnabled();
    wire();
}

PetViewModel::~PetViewModel() = default;

double PetViewModel::overlayY(double nominalHeight, double gap, double characterScale)
{
    return PetOverlayLayout::top(characterScale, nominalHeight, gap);
}

double PetViewModel::overlayX(double width, double stackWidth, const QRectF &screenArea)
{
    return PetOverlayLayout::left(width, stackWidth, screenArea);
}

void PetViewModel::wire()
{
    // Only the character and language keys raise signals; writes to any other key are ignored
    // here.
    connect(m_env.preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == selectedCharacterKey)
            Q_EMIT characterChanged();
        else if (key == languageKey)
            Q_EMIT languageChanged();
    });
    // Appearance is optional; without it the scale reads 1.0, the lock reads false, and
    // appearanceChanged never fires.
    if (m_env.appearance) {
        connect(m_env.appearance, &PetAppearancePreferences::characterScaleChanged, this,
                &PetViewModel::appearanceChanged);
        connect(m_env.appearance, &PetAppearancePreferences::isPositionLockedChanged, this,
                &PetViewModel::appearanceChanged);
    }
    // The model passes itself as the context argument, and every outside change surfaces to QML as
    // the single externalStateChanged signal.
    if (m_env.observeExternalState)
        m_env.observeExternalState(this, [this] { Q_EMIT externalStateChanged(); });
    // The preferences keep retrying; the user hears of it once for each run of failures.
    connect(m_env.preferences, &Preferences::writesStartedFailing, this, [this] {
        m_toast.show(PetToast{QStringLiteral("exclamationmark.triangle.fill"),
                              L10n::text(L10nKey::preferencesSaveFailed, language())});
    });
    // On sign-out the stored character goes back to corwinThale, and the strip and card are
    // hidden.
    m_env.center->addObserver(QString::fromLatin1(Names::quorrilDidSignOut), this, [this](const Notification &) {
        m_env.preferences->setString(selectedCharacterKey, PetCharacter(PetCharacter::corwinThale).rawValue());
        m_actions.setQuickActionsVisible(false);
        m_actions.setInteractionCardVisible(false);
    });
}

// Setting the same pointer again is a no-op. A new non-null state while on screen gets the current
// bubble published at once instead of waiting for the next bubble change.
void PetViewModel::setHitTestState(PetHitTestState *state)
{
    if (m_hitTestState == state)
        return;
    m_hitTestState = state;
    Q_EMIT hitTestStateChanged();
    if (m_isOnScreen && state)
        m_reminder.publishToHitTesting();
}

PetCharacter PetViewModel::selectedCharacter() const
{
    // Read from preferences on each call, so plugin(), artwork() and selectedCharacterRawValue()
    // follow a change without any cached copy.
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
    // False when no authentication callback is supplied, as with local().
    return m_env.isAuthenticated && m_env.isAuthenticated();
}

QVariantMap PetViewModel::artwork() const
{
    // The map keys are the names PetView.qml reads for the idle image and the closed-eye mask
    // geometry.
    const PetCharacterSkin &skin = plugin().skin();
    const PetClosedEyeProfile &eyes = skin.closedEyeProfile;
    return {
        {QStringLiteral("idle"), skin.idleResourceName},
        {QStringLiteral("eyesClosed"), eyes.resourceName},
        {QStringLiteral("sourceOffset"), eyes.sourceOffset},
        {QStringLiteral("maskOffset"), eyes.maskOffset},
        {QStringLiteral("blinkMaskSize"), eyes.blinkMaskSize},
        {QStringLiteral("sleepMaskSize"), eyes.sleepMaskSize},
        {QStringLiteral("maskFeatherRadius"), eyes.maskFeatherRadius},
    };
}

QVariantList PetViewModel::characterOptions() const
{
    QVariantList options;
    // One entry for each case in allCases, titled in the current language, so the list has to be
    // built again after a language change to show new titles.
    for (const PetCharacter character : PetCharacter::allCases)
        options.append(QVariantMap{
            {QStringLiteral("title"), L10n::text(character.plugin().copy().nameKey, language())},
            {QStringLiteral("value"), character.rawValue()},
        });
    return options;
}

// MARK: lifecycle

void PetViewModel::appear()
{
    // Repeated calls are ignored until disappear() runs.
    if (m_isOnScreen)
        return;
    m_isOnScreen = true;
    // The bubble is published and the autostart switch re-read before idle life starts.
    m_reminder.publishToHitTesting();
    refreshLaunchAtLogin();
    m_idleLife.appear();
}

void PetViewModel::disappear()
{
    if (!m_isOnScreen)
        return;
    m_isOnScreen = false;
    m_idleLife.disappear();
    // Clears the strip and card feature flags so they do not count as active features while the
    // pet is off screen.
    m_env.featureActivity->set(AppFeatureActivity::Feature::petQuickActions, false);
    m_env.featureActivity->set(AppFeatureActivity::Feature::petInteractionCard, false);
    if (m_hitTestState)
        m_hitTestState->setReminderBubbleVisible(false);
}

void PetViewModel::refreshLaunchAtLogin()
{
    // Emits even when the value is unchanged.
    m_isLaunchAtLoginEnabled = m_env.launchAtLogin && m_env.launchAtLogin->isEnabled();
    Q_EMIT isLaunchAtLoginEnabledChanged();
}

// MARK: context menu

void PetViewModel::setCharacterScale(double scale)
{
    // The stored preference and the hit-test mirror are written separately; either one may be
    // absent.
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
    // Compares raw strings with the stored value, defaulting to corwinThale, so choosing the
    // current character does nothing and asks for no sign-in.
    const QString stored = m_env.preferences->string(selectedCharacterKey,
                                                     PetCharacter(PetCharacter::corwinThale).rawValue());
    if (rawValue == stored)
        return;
    const auto character = PetCharacter::fromRawValue(rawValue);
    // An unknown raw value, or an environment with no sign-in gate (as in local()), ignores the
    // choice.
    if (!character || !m_env.requireAuthenticationForCharacter)
        return;
    // The gate may run the action later, after sign-in, by which time the model may be gone.
    QPointer<PetViewModel> self(this);
    const PetCharacter chosen = *character;
    m_env.requireAuthenticationForCharacter(chosen, [self, chosen] {
        if (!self)
            return;
        // The preference is written only after authentication, so characterChanged fires then and
        // not when the menu item is picked.
        self->m_env.preferences->setString(selectedCharacterKey, chosen.rawValue());
        if (self->m_env.selectCharacterInfo)
            self->m_env.selectCharacterInfo(chosen);
    });
}

void PetViewModel::selectLanguage(const QString &rawValue)
{
    // Written as given with no check; the valueChanged handler turns the write into
    // languageChanged.
    m_env.preferences->setString(languageKey, rawValue);
}

void PetViewModel::setLaunchAtLoginEnabled(bool enabled)
{
    if (!m_env.launchAtLogin)
        return;
    QString error;
    const bool ok = enabled ? m_env.launchAtLogin->registerApp(&error) : m_env.launchAtLogin->unregisterApp(&error);
    // Re-read before any toast, so the switch shows the service's real state even after a failed
    // call.
    refreshLaunchAtLogin();
    if (!ok) {
        m_toast.show(PetToast{QStringLiteral("exclamationmark.triangle.fill"),
                              L10n::text(L10nKey::launchAtLoginFailed, language())});
    } else if (m_env.launchAtLogin->status() == LaunchAtLoginService::Status::requiresApproval) {
        m_toast.show(PetToast{QStringLiteral("gear.badge"),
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
    // toPoint() rounds the global position to whole pixels for the menu.
    PetContextMenu::popup(*this, globalPosition.toPoint());
}

void PetViewModel::quit()
{
    // Does nothing when no quit callback is set.
    if (m_env.quit)
        m_env.quit();
}

} // namespace quorril
