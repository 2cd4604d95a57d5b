/*
 * Keeps the shown language in step with the stored preference and serves texts to QML. The
 * constructor reads the current value and listens for preference changes. refresh() recomputes the
 * language and signals only on a real change, and choose() only writes the preference.
 */
#include "LanguageSetting.h"

#include "L10n.h"
#include "L10nLog.h"
#include "foundation/Preferences.h"

namespace quorril {

LanguageSetting::LanguageSetting(Preferences &preferences, PreferredLanguages preferredLanguages, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_preferredLanguages(std::move(preferredLanguages))
{
    // An empty function falls back to the system's languages, so m_preferredLanguages can always
    // be called.
    if (!m_preferredLanguages)
        m_preferredLanguages = &AppLanguage::systemPreferredLanguages;
    m_language = AppLanguage::displayed(m_preferences, m_preferredLanguages());
    // Changes to other keys are ignored; only the language key triggers a re-read.
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(AppLanguage::preferenceKey))
            refresh();
    });
}

LanguageSetting *LanguageSetting::create(QQmlEngine *, QJSEngine *)
{
    // The QML singleton uses the standard preferences and the system languages, and has no parent.
    return new LanguageSetting(Preferences::standard());
}

void LanguageSetting::refresh()
{
    const AppLanguage language = AppLanguage::displayed(m_preferences, m_preferredLanguages());
    // Storing the language already shown emits nothing.
    if (language == m_language)
        return;
    m_language = language;
    Q_EMIT languageChanged();
}

void LanguageSetting::choose(const QString &rawValue)
{
    if (!AppLanguage::fromRawValue(rawValue)) {
        qCWarning(lcL10n) << "ignoring unknown language" << rawValue;
        return;
    }
    // m_language is not set here; it changes only when the valueChanged handler from the
    // constructor calls refresh().
    m_preferences.setString(QString::fromLatin1(AppLanguage::preferenceKey), rawValue);
}

QString LanguageSetting::text(const QString &keyName, const QString &language) const
{
    const auto key = l10nKeyFromRawValue(keyName);
    if (!key) {
        qCWarning(lcL10n) << "no text named" << keyName;
        // The name itself is returned, so a missing text shows its key in the view.
        return keyName;
    }
    return L10n::text(*key, AppLanguage::displayed(language));
}

QString LanguageSetting::format(const QString &keyName, const QString &language, const QVariantList &arguments) const
{
    return L10n::format(text(keyName, language), arguments);
}

} // namespace quorril
