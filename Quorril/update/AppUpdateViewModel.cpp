/*
 * Turns the update manager's phase, offered version, progress and failure key into the texts and
 * flags of the update panel. Every getter reads the manager live, and one changed signal tells the
 * view to reread them all. Manager signals and a change of the stored language preference both
 * raise that signal. A manager that no longer exists reads as idle, with no progress and a
 * disabled button.
 */
#include "AppUpdateViewModel.h"

#include "AppUpdateManager.h"
#include "AppVersion.h"
#include "l10n/L10n.h"
#include "foundation/Preferences.h"

namespace quorril {

using Phase = AppUpdateManager::Phase;

AppUpdateViewModel::AppUpdateViewModel(AppUpdateManager &manager, Preferences &preferences,
                                       std::optional<AppLanguage> languageOverride, QObject *parent)
    : QObject(parent)
    , m_manager(&manager)
    , m_preferences(preferences)
    , m_languageOverride(languageOverride)
{
    // The three manager signals and the language preference all feed one changed signal, so every
    // property binding is refreshed together.
    connect(&manager, &AppUpdateManager::phaseChanged, this, &AppUpdateViewModel::changed);
    connect(&manager, &AppUpdateManager::availableUpdateChanged, this, &AppUpdateViewModel::changed);
    connect(&manager, &AppUpdateManager::downloadProgressChanged, this, &AppUpdateViewModel::changed);
    connect(&preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(AppLanguage::preferenceKey))
            Q_EMIT changed();
    });
}

AppLanguage AppUpdateViewModel::language() const
{
    // An override set at construction wins over the stored preference.
    if (m_languageOverride)
        return *m_languageOverride;
    // Nothing stored: the language the program started with.
    const std::optional<QString> stored = m_preferences.stringValue(QLatin1String(AppLanguage::preferenceKey));
    return stored ? AppLanguage::displayed(*stored) : AppLanguage::initial();
}

QString AppUpdateViewModel::title() const
{
    // The QPointer becomes null when the manager is destroyed, and that case is treated as idle.
    switch (m_manager ? m_manager->phase() : Phase::idle) {
    case Phase::failed: return L10n::text(L10nKey::appUpdateFailedTitle, language());
    case Phase::checking:
    case Phase::downloading:
    case Phase::preparing: return L10n::text(L10nKey::appUpdatePreparingTitle, language());
    case Phase::idle:
    case Phase::readyToRestart:
    // Idle, ready-to-restart and installing all fall through to the ready title.
    case Phase::installing: break;
    }
    return L10n::text(L10nKey::appUpdateReadyTitle, language());
}

QString AppUpdateViewModel::message() const
{
    switch (m_manager ? m_manager->phase() : Phase::idle) {
    case Phase::failed: {
        // The manager is non-null here, because the failed phase is only read from a live manager.
        // An unknown raw key falls back to the generic install-failed text.
        const std::optional<L10nKey> key = l10nKeyFromRawValue(m_manager->failureKey());
        return L10n::text(key.value_or(L10nKey::appUpdateInstallFailed), language());
    }
    case Phase::checking: return L10n::text(L10nKey::appUpdateChecking, language());
    case Phase::downloading: return L10n::text(L10nKey::appUpdateDownloading, language());
    case Phase::preparing: return L10n::text(L10nKey::appUpdatePreparing, language());
    case Phase::installing: return L10n::text(L10nKey::appUpdateInstalling, language());
    case Phase::idle:
    case Phase::readyToRestart: break;
    }
    return L10n::text(L10nKey::appUpdateReadyMessage, language());
}

QString AppUpdateViewModel::versionLine() const
{
    // Without a manager, the offered version is empty in the formatted line.
    const QString offered = m_manager ? m_manager->availableVersion() : QString();
    return L10n::format(L10nKey::appUpdateVersionFormat, language(), {AppVersion::current(), offered});
}

bool AppUpdateViewModel::isFailed() const
{
    return m_manager && m_manager->phase() == Phase::failed;
}

bool AppUpdateViewModel::showsProgress() const
{
    if (!m_manager)
        return false;
    const Phase phase = m_manager->phase();
    return phase == Phase::checking || phase == Phase::downloading || phase == Phase::preparing
        || phase == Phase::installing;
}

double AppUpdateViewModel::progress() const
{
    // -1 outside downloading tells the view to show an indeterminate indicator.
    return m_manager && m_manager->phase() == Phase::downloading ? m_manager->downloadProgress() : -1;
}

QString AppUpdateViewModel::buttonTitle() const
{
    return L10n::text(isFailed() ? L10nKey::appUpdateRetry : L10nKey::appUpdateRestart, language());
}

bool AppUpdateViewModel::isButtonEnabled() const
{
    // There must be an offered update, and no check, download, preparation or install may be
    // running.
    if (!m_manager || !m_manager->hasAvailableUpdate())
        return false;
    const Phase phase = m_manager->phase();
    return phase == Phase::idle || phase == Phase::readyToRestart || phase == Phase::failed;
}

void AppUpdateViewModel::confirm()
{
    // The enabled state is checked again here, so a call from the view during work does nothing.
    if (isButtonEnabled())
        m_manager->confirmRestartOrRetry();
}

} // namespace quorril
