#include "DailyFortuneFormDefaults.h"

namespace quorril::DailyFortuneFormDefaults {

QDateTime birthDate()
{
    return QDate(1990, 1, 1).startOfDay(Qt::LocalTime);
}

QDateTime birthTime()
{
    // A day without a daylight-saving change, so 12:00 exists on it everywhere.
    return QDateTime(QDate(2001, 1, 1), QTime(12, 0), Qt::LocalTime);
}

} // namespace quorril::DailyFortuneFormDefaults
