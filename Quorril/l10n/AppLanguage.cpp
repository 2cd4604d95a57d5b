/*
 * Maps the program's language to and from its stored raw text and picks the language to use: a
 * valid stored choice first, else the system's first preferred language. initial() accepts only an
 * exact raw value, while displayed() reads any stored text other than "chinese" as English, so the
 * two differ only when an unknown text is stored.
 */
#include "AppLanguage.h"

#include "foundation/Preferences.h"

#include <QHashFunctions>
#include <QLocale>

namespace quorril {

const std::array<AppLanguage, 2> AppLanguage::allCases {AppLanguage::english, AppLanguage::chinese};

QString AppLanguage::rawValue() const
{
    // Every value other than chinese gives "english".
    return m_value == chinese ? QStringLiteral("chinese") : QStringLiteral("english");
}

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString &rawValue)
{
    if (rawValue == QLatin1String("english"))
        return AppLanguage(english);
    if (rawValue == QLatin1String("chinese"))
        return AppLanguage(chinese);
    return std::nullopt;
}

AppLanguage AppLanguage::initial()
{
    return initial(Preferences::standard(), systemPreferredLanguages());
}

AppLanguage AppLanguage::initial(const Preferences &preferences, const QStringList &preferredLanguages)
{
    // A stored text that is not an exact raw value is ignored here, and the system list decides.
    if (const auto stored = preferences.stringValue(QString::fromLatin1(preferenceKey))) {
        if (const auto language = fromRawValue(*stored))
            return *language;
    }
    return fromPreferredLanguages(preferredLanguages);
}

AppLanguage AppLanguage::fromPreferredLanguages(const QStringList &preferredLanguages)
{
    if (preferredLanguages.isEmpty())
        return english;
    // Only the first entry counts: ["en-US", "zh-CN"] gives English. "zh_CN" becomes "zh-cn" and
    // gives Chinese; "zhx" does not.
    QString first = preferredLanguages.constFirst();
    first.replace(QLatin1Char('_'), QLatin1Char('-'));
    first = first.toLower();
    if (first == QLatin1String("zh") || first.startsWith(QLatin1String("zh-")))
        return chinese;
    return english;
}

QStringList AppLanguage::systemPreferredLanguages()
{
    return QLocale::system().uiLanguages();
}

AppLanguage AppLanguage::displayed(const Preferences &preferences, const QStringList &preferredLanguages)
{
    // Unlike initial(), an unrecognised stored text does not defer to the system list; it is shown
    // as English.
    if (const auto stored = preferences.stringValue(QString::fromLatin1(preferenceKey)))
        return displayed(*stored);
    return initial(preferences, preferredLanguages);
}

AppLanguage AppLanguage::displayed(const QString &rawValue)
{
    return rawValue == QLatin1String("chinese") ? chinese : english;
}

size_t qHash(AppLanguage language, size_t seed) noexcept
{
    // Hashes the enum's integer, so the type can key a QHash.
    return ::qHash(int(AppLanguage::Value(language)), seed);
}

} // namespace quorril
