/*
 * Maps the two gender cases to their raw strings and localization keys; parsing walks allCases and
 * compares raw values exactly.
 */
#include "DailyFortuneGender.h"

namespace quorril {

const std::array<DailyFortuneGender, 2> DailyFortuneGender::allCases{male, female};

QString DailyFortuneGender::rawValue() const
{
    // Only female is singled out; any other value writes "male".
    return m_value == female ? QStringLiteral("female") : QStringLiteral("male");
}

std::optional<DailyFortuneGender> DailyFortuneGender::fromRawValue(const QString &rawValue)
{
    for (const DailyFortuneGender gender : allCases) {
        if (gender.rawValue() == rawValue)
            return gender;
    }
    return std::nullopt;
}

L10nKey DailyFortuneGender::titleKey() const
{
    return m_value == female ? L10nKey::dailyFortuneFemale : L10nKey::dailyFortuneMale;
}

} // namespace quorril
