// The rules by which a store accepts a new reminder and finds the next
// occurrence of one.
#include "DailyAlmanacReminderStore.h"

#include "foundation/Clock.h"

#include <cstdlib>

namespace quorril {

namespace {
// Weekly slots sit on a circle one week long: weekday w at minute m lies at (w - 1) * 1440 + m,
// and 10080 is the circle's length, so the last minute of weekday 7 is next to the first minute of
// weekday 1.
constexpr qint64 kMinutesPerDay = 1440;
constexpr qint64 kMinutesPerWeek = 10080;
// Closer slots on the week circle conflict.
constexpr qint64 kSpacingMinutes = 20;
// The day of the reference time and the seven after it.
constexpr int kSearchDays = 8;

// True when the two instants are strictly less than 1200 seconds apart, in either order; instants
// exactly twenty minutes apart are not close.
bool lessThanLeadTimeApart(const QDateTime &a, const QDateTime &b)
{
    return std::llabs(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) < DailyAlmanacReminderStore::kLeadTimeSeconds * 1000;
}
} // namespace

// A once reminder matches only when its scheduled instant falls on the given day as the store's
// calendar counts days. A weekly reminder needs the day's weekday in its set, and then whatever
// dateAt gives for its minute is returned, none included.
std::optional<QDateTime> DailyAlmanacReminderStore::occurrenceOnDay(const DailyAlmanacReminder &reminder,
                                                                    const QDate &day) const
{
    if (reminder.scheduleKind == DailyAlmanacReminderScheduleKind::once) {
        if (reminder.scheduledDate && m_calendar.day(*reminder.scheduledDate) == day)
            return reminder.scheduledDate;
        return std::nullopt;
    }
    if (!reminder.repeatWeekdays.contains(ReminderCalendar::weekday(day)))
        return std::nullopt;
    return m_calendar.dateAt(day, reminder.minuteOfDay);
}

// Eight days are searched because the occurrence on after's own day may be past: with set {w},
// minute 540 and after at minute 600 on a weekday-w day, offset 0 is too early, offsets 1 to 6 are
// other weekdays, and offset 7 gives next week's 09:00. An occurrence equal to after counts.
std::optional<QDateTime> DailyAlmanacReminderStore::nextOccurrence(const ReminderCalendar &calendar,
                                                                   const DailyAlmanacReminder &reminder,
                                                                   const QDateTime &after)
{
    if (reminder.scheduleKind == DailyAlmanacReminderScheduleKind::once) {
        if (reminder.scheduledDate && *reminder.scheduledDate >= after)
            return reminder.scheduledDate;
        return std::nullopt;
    }
    const QDate first = calendar.day(after);
    for (int offset = 0; offset < kSearchDays; ++offset) {
        const QDate date = first.addDays(offset);
        if (!reminder.repeatWeekdays.contains(ReminderCalendar::weekday(date)))
            continue;
        const std::optional<QDateTime> occurrence = calendar.dateAt(date, reminder.minuteOfDay);
        if (occurrence && *occurrence >= after)
            return occurrence;
    }
    return std::nullopt;
}

// The days either side are checked too, since a twenty-minute window can cross midnight: a once
// reminder at 00:05 and a weekly one at 23:50 on the previous day's weekday are fifteen minutes
// apart and conflict. A once reminder without a date never conflicts.
bool DailyAlmanacReminderStore::onceConflictsWithWeekly(const DailyAlmanacReminder &once,
                                                        const DailyAlmanacReminder &weekly) const
{
    if (!once.scheduledDate)
        return false;
    const QDate day = m_calendar.day(*once.scheduledDate);
    for (const int move : {-1, 0, 1}) {
        const QDate date = day.addDays(move);
        if (!weekly.repeatWeekdays.contains(ReminderCalendar::weekday(date)))
            continue;
        const std::optional<QDateTime> occurrence = m_calendar.dateAt(date, weekly.minuteOfDay);
        if (occurrence && lessThanLeadTimeApart(*occurrence, *once.scheduledDate))
            return true;
    }
    return false;
}

// Weekly pairs are compared as minute positions on the week circle; any pair with a once reminder
// is compared as instants given by the calendar.
bool DailyAlmanacReminderStore::conflictsWithExistingReminder(const DailyAlmanacReminder &candidate,
                                                              const QDateTime &now) const
{
    using Kind = DailyAlmanacReminderScheduleKind;
    for (const DailyAlmanacReminder &existing : reminders()) {
        if (existing.scheduleKind == Kind::weekly) {
            if (candidate.scheduleKind == Kind::weekly) {
                for (const qint64 d : candidate.repeatWeekdays) {
                    for (const qint64 e : existing.repeatWeekdays) {
                        // Example: candidate weekday 7 at minute 1435 gives a = 10075, existing
                        // weekday 1 at minute 5 gives b = 5; delta is 10070, the way round is
                        // 10080 - 10070 = 10, below 20, so they conflict.
                        const qint64 a = (d - 1) * kMinutesPerDay + candidate.minuteOfDay;
                        const qint64 b = (e - 1) * kMinutesPerDay + existing.minuteOfDay;
                        const qint64 delta = std::llabs(a - b);
                        if (std::min(delta, kMinutesPerWeek - delta) < kSpacingMinutes)
                            return true;
                    }
                }
            } else if (onceConflictsWithWeekly(candidate, existing)) {
                return true;
            }
            // Weekly reminders are never treated as spent, so they take part in every check.
            continue;
        }
        // A once reminder whose date has passed is spent.
        if (existing.scheduledDate && *existing.scheduledDate < now)
            continue;
        if (candidate.scheduleKind == Kind::weekly) {
            if (onceConflictsWithWeekly(existing, candidate))
                return true;
        } else if (existing.scheduledDate && candidate.scheduledDate
                   && lessThanLeadTimeApart(*existing.scheduledDate, *candidate.scheduledDate)) {
            return true;
        }
    }
    return false;
}

DailyAlmanacReminder DailyAlmanacReminderStore::newReminder(PetReminderContentKind contentKind,
                                                            const std::optional<ReminderFortuneProfile> &fortuneRequest) const
{
    // Takes createdAt from the store's clock, not from the now passed to the add call; the
    // schedule fields are left for the caller.
    DailyAlmanacReminder reminder;
    reminder.id = QUuid::createUuid();
    reminder.createdAt = m_clock.now();
    reminder.contentKind = contentKind;
    reminder.fortuneRequest = fortuneRequest;
    return reminder;
}

DailyAlmanacReminderStore::Candidate DailyAlmanacReminderStore::onceCandidate(
    const QDateTime &date, const QDateTime &now, PetReminderContentKind contentKind,
    const std::optional<ReminderFortuneProfile> &fortuneRequest) const
{
    // The date is normalized before the lead check and stored in that form. With now at 10:00,
    // 10:19 gives 1140 seconds and tooSoon, 10:20 gives exactly 1200 and passes; past dates give a
    // negative gap. tooSoon is reported ahead of any conflict.
    const QDateTime normalized = m_calendar.normalizedToMinute(date);
    if (normalized.toMSecsSinceEpoch() - now.toMSecsSinceEpoch() < kLeadTimeSeconds * 1000)
        return {std::nullopt, DailyAlmanacReminderAddResult::tooSoon};
    DailyAlmanacReminder candidate = newReminder(contentKind, fortuneRequest);
    candidate.scheduleKind = DailyAlmanacReminderScheduleKind::once;
    candidate.minuteOfDay = m_calendar.minuteOfDay(normalized);
    candidate.scheduledDate = normalized;
    if (conflictsWithExistingReminder(candidate, now))
        return {std::nullopt, DailyAlmanacReminderAddResult::conflictsWithExistingReminder};
    return {candidate, DailyAlmanacReminderAddResult::added};
}

DailyAlmanacReminderStore::Candidate DailyAlmanacReminderStore::repeatingCandidate(
    const QDateTime &time, const QSet<int> &weekdays, const QDateTime &now, PetReminderContentKind contentKind,
    const std::optional<ReminderFortuneProfile> &fortuneRequest) const
{
    // Only weekday numbers 1 to 7 are kept; others are dropped silently, and a set with none left
    // gives missingRepeatDays.
    QSet<int> kept;
    for (const int weekday : weekdays) {
        if (weekday >= 1 && weekday <= 7)
            kept.insert(weekday);
    }
    if (kept.isEmpty())
        return {std::nullopt, DailyAlmanacReminderAddResult::missingRepeatDays};
    DailyAlmanacReminder candidate = newReminder(contentKind, fortuneRequest);
    candidate.scheduleKind = DailyAlmanacReminderScheduleKind::weekly;
    // Only the minute of day is taken from time; its date part plays no role.
    candidate.minuteOfDay = m_calendar.minuteOfDay(time);
    candidate.repeatWeekdays = kept;
    // Only the very next occurrence is checked: with every weekday set, now at 08:50 and minute
    // 540, today's 09:00 is 600 seconds away, so the reminder is refused as tooSoon although later
    // occurrences would be fine.
    const std::optional<QDateTime> next = nextOccurrence(candidate, now);
    if (!next || next->toMSecsSinceEpoch() - now.toMSecsSinceEpoch() < kLeadTimeSeconds * 1000)
        return {std::nullopt, DailyAlmanacReminderAddResult::tooSoon};
    if (conflictsWithExistingReminder(candidate, now))
        return {std::nullopt, DailyAlmanacReminderAddResult::conflictsWithExistingReminder};
    return {candidate, DailyAlmanacReminderAddResult::added};
}

DailyAlmanacReminderAddResult DailyAlmanacReminderStore::store(const Candidate &candidate, const QDateTime &now)
{
    // A refused candidate returns its result without touching the list, the signal or storage.
    if (candidate.result != DailyAlmanacReminderAddResult::added)
        return candidate.result;
    // Waits for any pending read of the device's list before appending, then sorts, announces and
    // writes, in that order.
    finishLoading();
    m_reminders.append(*candidate.reminder);
    sortReminders(now);
    Q_EMIT remindersChanged();
    persist();
    return DailyAlmanacReminderAddResult::added;
}

DailyAlmanacReminderAddResult DailyAlmanacReminderStore::validateOnce(const QDateTime &date, const QDateTime &now) const
{
    // Runs the same checks as addOnce and stores nothing; the content kind enters no check, so the
    // almanac kind serves fortune editors too.
    return onceCandidate(date, now, PetReminderContentKind::dailyAlmanac, std::nullopt).result;
}

DailyAlmanacReminderAddResult DailyAlmanacReminderStore::addOnce(const QDateTime &date, const QDateTime &now,
                                                                 PetReminderContentKind contentKind,
                                                                 const std::optional<ReminderFortuneProfile> &fortuneRequest)
{
    return store(onceCandidate(date, now, contentKind, fortuneRequest), now);
}

DailyAlmanacReminderAddResult DailyAlmanacReminderStore::validateRepeating(const QDateTime &time,
                                                                           const QSet<int> &weekdays,
                                                                           const QDateTime &now) const
{
    return repeatingCandidate(time, weekdays, now, PetReminderContentKind::dailyAlmanac, std::nullopt).result;
}

DailyAlmanacReminderAddResult DailyAlmanacReminderStore::addRepeating(
    const QDateTime &time, const QSet<int> &weekdays, const QDateTime &now, PetReminderContentKind contentKind,
    const std::optional<ReminderFortuneProfile> &fortuneRequest)
{
    // Same path as addOnce, with a weekly candidate.
    return store(repeatingCandidate(time, weekdays, now, contentKind, fortuneRequest), now);
}

} // namespace quorril
