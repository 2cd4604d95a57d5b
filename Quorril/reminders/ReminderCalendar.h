#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <memory>
#include <optional>

namespace quorril {

// The calendar that reminder dates are computed in: Gregorian, in one time
// zone fixed when the owner was made (later changes of the system zone are
// not followed). Weekdays are numbered 1 = Sunday ... 7 = Saturday.
class ReminderCalendar {
public:
    explicit ReminderCalendar(QTimeZone zone = QTimeZone::systemTimeZone());

    const QTimeZone &timeZone() const { return m_zone; }

    // The local calendar day of an instant.
    QDate day(const QDateTime &instant) const;
    static int weekday(const QDate &day);
    // Local hour * 60 + minute.
    int minuteOfDay(const QDateTime &instant) const;
    // Seconds and fractions dropped, counted in local time.
    QDateTime normalizedToMinute(const QDateTime &instant) const;

    // The instant of a local time of day on a day. A time skipped by a
    // daylight-saving change becomes the next time that exists (the moment
    // of the change); a time that occurs twice takes the first.
    std::optional<QDateTime> dateAt(const QDate &day, int minuteOfDay) const;

private:
    int offsetAt(qint64 msecsSinceEpoch) const;
    // The zone's offset around a day when no change falls within two days of
    // it; none near a change. Every reminder asks about the same few days.
    std::optional<int> steadyOffset(const QDate &day) const;

    QTimeZone m_zone;
    std::shared_ptr<QHash<QDate, std::optional<int>>> m_steadyOffsets;
};

} // namespace quorril
