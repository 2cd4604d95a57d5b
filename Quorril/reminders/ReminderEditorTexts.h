#pragma once

#include "DailyAlmanacReminder.h"
#include "l10n/AppLanguage.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace quorril::ReminderEditorTexts {

// A time of day in the interface language's locale ("08:30 AM", "20:30").
QString timeText(int minuteOfDay, AppLanguage language);
// "Every Day", the sorted weekday names, a once reminder's date, or "Once".
QString scheduleText(const DailyAlmanacReminder &reminder, AppLanguage language, const QTimeZone &zone);
QString weekdayName(int weekday, AppLanguage language);
QString errorText(DailyAlmanacReminderAddResult result, AppLanguage language);

// The suggested time of a new reminder: 30 minutes ahead, rounded up to the
// next multiple of five minutes, seconds dropped.
QDateTime defaultDateTime(const QDateTime &now, const QTimeZone &zone);

} // namespace quorril::ReminderEditorTexts
