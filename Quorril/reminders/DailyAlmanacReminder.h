#pragma once

#include "DailyAlmanacReminderDelivery.h"
#include "l10n/AppLanguage.h"
#include "service/ZavuriConversationImageInfo.h"
#include "ReminderFortuneProfile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace quorril {

enum class DailyAlmanacReminderScheduleKind { once, weekly };

QString rawValue(DailyAlmanacReminderScheduleKind kind);

// The content stored for one occurrence of a reminder.
struct DailyAlmanacReminderPayload {
    QDateTime occurrenceDate;
    QString text; // cleaned of the service's waiting phrase
    AppLanguage language;
    std::optional<ZavuriConversationImageInfo> imageInfo;
    // A file in the store's device folder.
    std::optional<QString> imageFileName;
    QDateTime fetchedAt;

    QJsonObject toJson() const;
    // None when a required key is missing or a key has the wrong type.
    static std::optional<DailyAlmanacReminderPayload> fromJson(const QJsonValue &value);

    bool operator==(const DailyAlmanacReminderPayload &other) const;
};

// A reminder as the user set it up, with the content and delivery mark of its
// latest occurrence.
struct DailyAlmanacReminder {
    QUuid id;
    DailyAlmanacReminderScheduleKind scheduleKind = DailyAlmanacReminderScheduleKind::weekly;
    int minuteOfDay = 0; // local hour * 60 + minute
    std::optional<QDateTime> scheduledDate; // once: the single occurrence, on a whole minute
    QSet<int> repeatWeekdays;               // weekly: 1 = Sunday ... 7 = Saturday
    QDateTime createdAt;
    PetReminderContentKind contentKind = PetReminderContentKind::dailyAlmanac;
    std::optional<ReminderFortuneProfile> fortuneRequest;
    std::optional<DailyAlmanacReminderPayload> payload;
    std::optional<QDateTime> lastDeliveredOccurrenceDate;

    static QSet<int> allWeekdays() { return {1, 2, 3, 4, 5, 6, 7}; }
    // The identifier as stored: upper-case, without braces.
    QString idText() const { return idText(id); }
    static QString idText(const QUuid &id);

    QJsonObject toJson() const;
    static std::optional<DailyAlmanacReminder> fromJson(const QJsonValue &value);

    bool operator==(const DailyAlmanacReminder &other) const;
};

enum class DailyAlmanacReminderAddResult { added, tooSoon, missingRepeatDays, conflictsWithExistingReminder };

// Dates compare by instant; two times less than one second apart are the same occurrence.
bool isSameOccurrence(const QDateTime &a, const QDateTime &b);

} // namespace quorril
