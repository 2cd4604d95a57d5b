/*
 * Builds the reminder window's state: it picks the preferences, relays language changes, and
 * replaces the editor view model whenever a tab is chosen, handing it the selected store, the
 * content kind and, on the fortune tab only, the profile collector.
 */
#include "ReminderSettingsViewModel.h"

#include "DailyAlmanacReminderStore.h"
#include "l10n/L10n.h"
#include "characters/PetCharacterPlugin.h"
#include "foundation/Preferences.h"

namespace quorril {

ReminderSettingsViewModel::ReminderSettingsViewModel(DailyAlmanacReminderStore &fortuneStore,
                                                     DailyAlmanacReminderStore &almanacStore, PetCharacter character,
                                                     DailyAlmanacReminderViewModel::ProfileCollector collectFortuneProfile,
                                                     DailyAlmanacReminderViewModel::Environment environment,
                                                     QObject *parent)
    : QObject(parent)
    , m_fortuneStore(&fortuneStore)
    , m_almanacStore(&almanacStore)
    , m_character(character)
    , m_collectFortuneProfile(std::move(collectFortuneProfile))
    , m_environment(environment)
{
    // Without injected preferences the shared standard ones are read and watched.
    if (!m_environment.preferences)
        m_environment.preferences = &Preferences::standard();
    connect(m_environment.preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        // Only a change to the language key refreshes the header texts.
        if (key == QLatin1String(AppLanguage::preferenceKey))
            Q_EMIT languageChanged();
    });
    // An editor exists from the start, on the fortune tab.
    makeEditor();
}

bool ReminderSettingsViewModel::isChinese() const
{
    return AppLanguage::displayed(*m_environment.preferences, AppLanguage::systemPreferredLanguages())
        == AppLanguage::chinese;
}

QString ReminderSettingsViewModel::glyphText() const
{
    return L10n::text(m_character.plugin().copy().glyphKey, isChinese() ? AppLanguage::chinese : AppLanguage::english);
}

QString ReminderSettingsViewModel::titleText() const
{
    const AppLanguage language = isChinese() ? AppLanguage::chinese : AppLanguage::english;
    return L10n::text(m_character.plugin().copy().nameKey, language) + QStringLiteral(" · ")
        + L10n::text(L10nKey::reminder, language);
}

void ReminderSettingsViewModel::selectTab(const QString &tab)
{
    // Any name other than "dailyAlmanac" selects the fortune tab; choosing the current tab still
    // rebuilds its editor.
    m_fortuneTab = tab != QLatin1String("dailyAlmanac");
    makeEditor();
}

void ReminderSettingsViewModel::makeEditor()
{
    // The old editor is deleted on the event loop rather than now; m_editor, a QPointer, clears
    // when that happens if no new editor has replaced it.
    if (m_editor)
        m_editor->deleteLater();
    DailyAlmanacReminderStore *store = m_fortuneTab ? m_fortuneStore.data() : m_almanacStore.data();
    if (store) {
        m_editor = new DailyAlmanacReminderViewModel(
            *store, m_character,
            m_fortuneTab ? PetReminderContentKind::dailyFortune : PetReminderContentKind::dailyAlmanac,
            m_fortuneTab ? m_collectFortuneProfile : DailyAlmanacReminderViewModel::ProfileCollector(), m_environment,
            this);
    }
    // Emitted even when no store remains; it also notifies the editor property.
    Q_EMIT selectedTabChanged();
}

} // namespace quorril
