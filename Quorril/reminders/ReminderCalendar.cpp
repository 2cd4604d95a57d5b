#include "ReminderCalendar.h"

#include <QSet>
#include <algorithm>

namespace quorril {

namespace {
constexpr qint64 kMsPerMinute = 60 * 1000;
constexpr qint64 kMsPerDay = 24 * 60 * kMsPerMinute;
} // namespace

ReminderCalendar::ReminderCalendar(QTimeZone zone)
    : m_zone(zone.isValid() ? std::move(zone) : QTimeZone::utc())
    , m_steadyOffsets(std::make_shared<QHash<QDate, std::optional<int>>>())
{
}

std::optional<int> ReminderCalendar::steadyOffset(const QDate &day) const
{
    QHash<QDate, std::optional<int>> &known = *m_steadyOffsets;
    if (const auto found = known.constFind(day); found != known.constEnd())
        return *found;
    if (known.size() >= 64)
        known.clear();
    const QDateTime from(day.addDays(-2), QTime(0, 0), Qt::UTC);
    const QTimeZone::OffsetData change = m_zone.nextTransition(from);
    std::optional<int> steady;
    if (!change.atUtc.isValid() || change.atUtc >= from.addDays(5))
        steady = m_zone.offsetFromUtc(from);
    known.insert(day, steady);
    return steady;
}

int ReminderCalendar::offsetAt(qint64 msecsSinceEpoch) const
{
    return m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC));
}

QDate ReminderCalendar::day(const QDateTime &instant) const
{
    return instant.toTimeZone(m_zone).date();
}

int ReminderCalendar::weekday(const QDate &day)
{
    // QDate counts Monday = 1 ... Sunday = 7.
    return day.dayOfWeek() % 7 + 1;
}

int ReminderCalendar::minuteOfDay(const QDateTime &instant) const
{
    const QTime time = instant.toTimeZone(m_zone).time();
    return time.hour() * 60 + time.minute();
}

QDateTime ReminderCalendar::normalizedToMinute(const QDateTime &instant) const
{
    // Subtracting the local seconds keeps the instant on the same side of a
    // repeated hour, which rebuilding it from components would not.
    const QTime time = instant.toTimeZone(m_zone).time();
    const qint64 drop = time.second() * 1000 + time.msec();
    return QDateTime::fromMSecsSinceEpoch(instant.toMSecsSinceEpoch() - drop, Qt::UTC).toTimeZone(m_zone);
}

std::optional<QDateTime> ReminderCalendar::dateAt(const QDate &day, int minuteOfDay) const
{
    if (!day.isValid() || minuteOfDay < 0 || minuteOfDay >= 24 * 60)
        return std::nullopt;
    // The wall-clock time read as if it were UTC; each offset in force around
    // it gives one candidate instant, valid when the zone agrees with it there.
    const qint64 wall = QDateTime(day, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() + minuteOfDay * kMsPerMinute;
    if (const std::optional<int> offset = steadyOffset(day))
        return QDateTime::fromMSecsSinceEpoch(wall - *offset * 1000LL, Qt::UTC).toTimeZone(m_zone);
    const QSet<int> offsets{offsetAt(wall - kMsPerDay), offsetAt(wall), offsetAt(wall + kMsPerDay)};
    std::optional<qint64> first;
    for (const int offset : offsets) {
        const qint64 instant = wall - offset * 1000LL;
        if (offsetAt(instant) == offset && (!first || instant < *first))
            first = instant;
    }
    if (first)
        return QDateTime::fromMSecsSinceEpoch(*first, Qt::UTC).toTimeZone(m_zone);

    // In a gap: the change itself is the next time that exists.
    const int largest = *std::max_element(offsets.begin(), offsets.end());
    const QTimeZone::OffsetData change =
        m_zone.nextTransition(QDateTime::fromMSecsSinceEpoch(wall - largest * 1000LL, Qt::UTC));
    if (!change.atUtc.isValid())
        return std::nullopt;
    return change.atUtc.toTimeZone(m_zone);
}

} // namespace quorril
