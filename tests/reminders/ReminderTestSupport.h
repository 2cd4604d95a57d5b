/*
 * Builders for reminder tests. They make wall-clock times in a chosen zone or in UTC, and weekly
 * or one-off reminders that get a fresh id and a fixed creation time unless one is given.
 */
#pragma once

#include "reminders/DailyAlmanacReminderStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

namespace hushwend::test {

// A local wall-clock time ("yyyy-MM-dd HH:mm[:ss]") in `zone`; the time must exist.
inline QDateTime localTime(const QTimeZone &zone, const QString &text)
{
    // The length picks the format: "2026-06-01 10:56" is 16 characters, so any longer text is read
    // as having seconds.
    const QString format = text.size() > 16 ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm");
    QDateTime date = QDateTime::fromString(text, format);
    date.setTimeZone(zone);
    return date;
}

inline QDateTime utcTime(const QString &text)
{
    QDateTime date = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm"));
    date.setTimeSpec(Qt::UTC);
    return date;
}

inline quorril::DailyAlmanacReminder weeklyReminder(int minuteOfDay, QSet<int> weekdays, QDateTime createdAt = {})
{
    quorril::DailyAlmanacReminder reminder;
    reminder.id = QUuid::createUuid();
    reminder.scheduleKind = quorril::DailyAlmanacReminderScheduleKind::weekly;
    reminder.minuteOfDay = minuteOfDay;
    reminder.repeatWeekdays = std::move(weekdays);
    // A fixed fallback creation time keeps reminders built without one the same from run to run.
    reminder.createdAt = createdAt.isValid() ? createdAt : QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return reminder;
}

inline quorril::DailyAlmanacReminder onceReminder(const QDateTime &date, int minuteOfDay, QDateTime createdAt = {})
{
    // A one-off reminder is built as a weekly one with no weekdays, then its kind is switched and
    // its date is set.
    quorril::DailyAlmanacReminder reminder = weeklyReminder(minuteOfDay, {}, createdAt);
    reminder.scheduleKind = quorril::DailyAlmanacReminderScheduleKind::once;
    reminder.scheduledDate = date;
    return reminder;
}

} // namespace hushwend::test
