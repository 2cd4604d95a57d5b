/*
 * Maps content kinds to and from their stored strings. Any string other than "dailyFortune" reads
 * as dailyAlmanac, and *ok, when given, says whether the string was one of the two known values.
 */
#include "DailyAlmanacReminderDelivery.h"

namespace quorril {

QString rawValue(PetReminderContentKind kind)
{
    return kind == PetReminderContentKind::dailyFortune ? QStringLiteral("dailyFortune")
                                                        : QStringLiteral("dailyAlmanac");
}

PetReminderContentKind petReminderContentKind(const QString &rawValue, bool *ok)
{
    const bool fortune = rawValue == QLatin1String("dailyFortune");
    if (ok)
        *ok = fortune || rawValue == QLatin1String("dailyAlmanac");
    return fortune ? PetReminderContentKind::dailyFortune : PetReminderContentKind::dailyAlmanac;
}

} // namespace quorril
