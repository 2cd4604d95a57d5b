#pragma once

#include "l10n/L10nKey.h"

#include <QString>
#include <array>
#include <optional>

namespace quorril {

// The gender choice of both fortune forms. Raw values equal the case names.
class DailyFortuneGender {
public:
    enum Value { male, female };

    static const std::array<DailyFortuneGender, 2> allCases;

    constexpr DailyFortuneGender(Value value = male)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    // Exactly "male" or "female"; letter case counts.
    static std::optional<DailyFortuneGender> fromRawValue(const QString &rawValue);
    // Shown on the form's buttons and written into the prompts.
    L10nKey titleKey() const;

private:
    Value m_value;
};

} // namespace quorril
