/*
 * Turns an optional length in seconds into a localized label: a seconds count below a minute,
 * rounded minutes from a minute on, and none for a missing, zero or negative length.
 */
#include "MeditationThemeDurationFormatter.h"

#include "l10n/L10n.h"

#include <cmath>

namespace quorril {

std::optional<QString> MeditationThemeDurationFormatter::label(std::optional<qint64> seconds, AppLanguage language)
{
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    if (*seconds < 60)
        return L10n::format(L10nKey::meditationThemeDurationSecondsFormat, language, {*seconds});
    // For example, 89 s rounds 1.48 down to 1 minute, and 90 s rounds 1.5 up to 2.
    const qint64 minutes = std::max<qint64>(1, qint64(std::round(double(*seconds) / 60.0)));
    return L10n::format(L10nKey::meditationThemeDurationMinutesFormat, language, {minutes});
}

} // namespace quorril
