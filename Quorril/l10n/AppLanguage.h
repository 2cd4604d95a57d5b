#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace quorril {

class Preferences;

// The language of the program's fixed texts. Stored under "quorril.language"
// as its raw value ("english" or "chinese").
class AppLanguage {
public:
    enum Value { english, chinese };

    static constexpr auto preferenceKey = "quorril.language";
    static const std::array<AppLanguage, 2> allCases;

    constexpr AppLanguage(Value value = english)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    static std::optional<AppLanguage> fromRawValue(const QString &rawValue);

    // The language to use now: the stored choice when it is exactly "english"
    // or "chinese", otherwise the system's first preferred language. Nothing is
    // written, so while no choice is stored the system setting keeps deciding.
    static AppLanguage initial();
    static AppLanguage initial(const Preferences &preferences, const QStringList &preferredLanguages);

    // Chinese when the first entry, with "_" read as "-", is "zh" or begins
    // with "zh-" (ignoring case); English otherwise, also for an empty list.
    static AppLanguage fromPreferredLanguages(const QStringList &preferredLanguages);
    // The system's preferred languages, most preferred first.
    static QStringList systemPreferredLanguages();

    // What views show for the stored setting: displayed(text) for a stored
    // text, and no stored value initial().
    static AppLanguage displayed(const Preferences &preferences, const QStringList &preferredLanguages);
    // "chinese" gives Chinese, any other text English.
    static AppLanguage displayed(const QString &rawValue);

private:
    Value m_value;
};

size_t qHash(AppLanguage language, size_t seed = 0) noexcept;

} // namespace quorril
