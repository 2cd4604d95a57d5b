#pragma once

#include "l10n/L10nKey.h"

#include <QString>
#include <array>
#include <optional>

namespace quorril {

// The time horizon of a fortune telling. Raw values equal the case names.
class FortuneTellingPeriod {
public:
    enum Value { thisYear, nextYear, nextTwoYears };

    static const std::array<FortuneTellingPeriod, 3> allCases;

    constexpr FortuneTellingPeriod(Value value = thisYear)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    static std::optional<FortuneTellingPeriod> fromRawValue(const QString &rawValue);
    L10nKey titleKey() const;

private:
    Value m_value;
};

} // namespace quorril
