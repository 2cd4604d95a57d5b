/*
 * Builds the reminder editor's display strings in a Chinese or US English locale: a time of day,
 * weekday names, a summary of a weekly or one-time schedule, the message for an add result, and
 * the default time offered for a new reminder.
 */
#include "ReminderEditorTexts.h"

#include "l10n/L10n.h"

#include <QLocale>
#include <algorithm>

namespace quorril::ReminderEditorTexts {

namespace {
QLocale displayLocale(AppLanguage language)
{
    return language == AppLanguage::chinese ? QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China)
                                            : QLocale(QLocale::English, QLocale::UnitedStates);
}
} // namespace

QString timeText(int minuteOfDay, AppLanguage language)
{
    // The minute of the day is split into hour and minute, so 754 becomes 12:34.
    const QTime time(minuteOfDay / 60, minuteOfDay % 60);
    // Two-digit hours and minutes; the AM/PM marker only where the locale's
    // own time pattern has one (en_US does, zh_Hans_CN counts to 23).
    const QLocale locale = displayLocale(language);
    // Twelve-hour display is chosen when the locale's short time pattern contains an AM/PM field.
    const bool twelveHour = locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('a'), Qt::CaseInsensitive);
    return locale.toString(time, twelveHour ? QStringLiteral("hh:mm AP") : QStringLiteral("HH:mm"));
}

QString weekdayName(int weekday, AppLanguage language)
{
    static const L10nKey keys[] = {L10nKey::almanacReminderSunday,   L10nKey::almanacReminderMonday,
                                   L10nKey::almanacReminderTuesday,  L10nKey::almanacReminderWednesday,
                                   L10nKey::almanacReminderThursday, L10nKey::almanacReminderFriday};
    // Weekdays 1 to 6 run from Sunday to Friday. Saturday is 7, which any out-of-range value also
    // gives.
    const L10nKey key = weekday >= 1 && weekday <= 6 ? keys[weekday - 1] : L10nKey::almanacReminderSaturday;
    return L10n::text(key, language);
}

QString scheduleText(const DailyAlmanacReminder &reminder, AppLanguage language, const QTimeZone &zone)
{
    if (reminder.scheduleKind == DailyAlmanacReminderScheduleKind::weekly) {
        if (reminder.repeatWeekdays == DailyAlmanacReminder::allWeekdays())
            return L10n::text(L10nKey::almanacReminderEveryDay, language);
        // Sorted so the names always run from Sunday onward, whatever the set's order.
        QList<int> days = reminder.repeatWeekdays.values();
        std::sort(days.begin(), days.end());
        QStringList names;
        for (const int day : days)
            names.append(weekdayName(day, language));
        return names.join(language == AppLanguage::chinese ? QStringLiteral("、") : QStringLiteral(", "));
    }
    // A one-time reminder without a date shows the generic "once" text.
    if (!reminder.scheduledDate)
        return L10n::text(L10nKey::almanacReminderOnce, language);
    const QDate date = reminder.scheduledDate->toTimeZone(zone).date();
    return displayLocale(language).toString(
        date, language == AppLanguage::chinese ? QStringLiteral("yyyy年M月d日") : QStringLiteral("MMM d, yyyy"));
}

QString errorText(DailyAlmanacReminderAddResult result, AppLanguage language)
{
    switch (result) {
    case DailyAlmanacReminderAddResult::added:
        // A successful add shows the lead-time hint rather than an error.
        return L10n::text(L10nKey::almanacReminderLeadTimeHint, language);
    case DailyAlmanacReminderAddResult::tooSoon:
        return L10n::text(L10nKey::almanacReminderTooSoonError, language);
    case DailyAlmanacReminderAddResult::missingRepeatDays:
        return L10n::text(L10nKey::almanacReminderMissingDaysError, language);
    case DailyAlmanacReminderAddResult::conflictsWithExistingReminder:
        return L10n::text(L10nKey::almanacReminderSpacingError, language);
    }
    // Reached only by a value outside the listed cases.
    return {};
}

QDateTime defaultDateTime(const QDateTime &now, const QTimeZone &zone)
{
    // The time 30 minutes ahead, with its minute rounded up to a multiple of 5 and its seconds
    // dropped. 10:07 gives 10:40, and 11:56 becomes 11:26 and then 11:30. An ahead time of 11:58
    // rounds to minute 60, which is 12:00 after it is added to 11:00.
    const QDateTime ahead = now.addSecs(1800).toTimeZone(zone);
    const int minute = (ahead.time().minute() + 4) / 5 * 5;
    const QDateTime hour(ahead.date(), QTime(ahead.time().hour(), 0), zone);
    // If the whole hour does not exist in the zone, the unrounded time is used.
    if (!hour.isValid())
        return ahead;
    return hour.addSecs(minute * 60);
}

} // namespace quorril::ReminderEditorTexts
