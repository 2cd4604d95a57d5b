/*
 * Maps each period to its stored raw name and its title key, and back from the name.
 */
#include "FortuneTellingPeriod.h"

namespace quorril {

const std::array<FortuneTellingPeriod, 3> FortuneTellingPeriod::allCases{thisYear, nextYear, nextTwoYears};

QString FortuneTellingPeriod::rawValue() const
{
    switch (m_value) {
    case thisYear:
        return QStringLiteral("thisYear");
    case nextYear:
        return QStringLiteral("nextYear");
    case nextTwoYears:
        // The last case falls through to the return below, so a value outside the enum also yields
        // nextTwoYears.
        break;
    }
    return QStringLiteral("nextTwoYears");
}

std::optional<FortuneTellingPeriod> FortuneTellingPeriod::fromRawValue(const QString &rawValue)
{
    // Matching is exact and case-sensitive over the three cases, so "ThisYear" gives nullopt.
    for (const FortuneTellingPeriod period : allCases) {
        if (period.rawValue() == rawValue)
            return period;
    }
    return std::nullopt;
}

L10nKey FortuneTellingPeriod::titleKey() const
{
    switch (m_value) {
    case thisYear:
        return L10nKey::fortuneTellingThisYear;
    case nextYear:
        return L10nKey::fortuneTellingNextYear;
    case nextTwoYears:
        break;
    }
    return L10nKey::fortuneTellingNextTwoYears;
}

} // namespace quorril
