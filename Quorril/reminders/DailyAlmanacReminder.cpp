/*
 * Converts reminders and their per-occurrence payloads to and from JSON and compares them. Dates
 * are written as seconds through the JSON coding helpers. Each parser reads every key into a
 * Json::Reader that records failures, then returns none if any was recorded, so one bad field
 * rejects the whole record rather than yielding a partial one. Equality compares dates by instant
 * in milliseconds rather than by their QDateTime representation.
 */
#include "DailyAlmanacReminder.h"

#include "foundation/JsonCoding.h"

#include <QJsonArray>
#include <algorithm>
#include <cstdlib>

namespace quorril {

namespace {

constexpr qint64 kMinutesPerDay = 1440;

bool sameInstant(const QDateTime &a, const QDateTime &b)
{
    // Equal only at the same millisecond, whatever time zone each side carries.
    return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch();
}

bool sameInstant(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    // Two absent dates are equal; an absent and a present one never are.
    return a.has_value() == b.has_value() && (!a || sameInstant(*a, *b));
}

QJsonValue dateValue(const QDateTime &date)
{
    return Json::toReferenceSeconds(date);
}

// A date key: none when absent or null; the reader fails on another type.
std::optional<QDateTime> readDate(Json::Reader &reader, const QString &key)
{
    const std::optional<double> seconds = reader.number(key);
    if (!seconds)
        return std::nullopt;
    return Json::fromReferenceSeconds(*seconds);
}

QDateTime requireDate(Json::Reader &reader, const QString &key)
{
    // A missing key records a failure, yet an invalid QDateTime is still returned so reading goes
    // on; the reader's failed state decides at the end.
    if (!reader.has(key))
        reader.fail(key, "a date");
    return readDate(reader, key).value_or(QDateTime());
}

} // namespace

QString rawValue(DailyAlmanacReminderScheduleKind kind)
{
    return kind == DailyAlmanacReminderScheduleKind::once ? QStringLiteral("once") : QStringLiteral("weekly");
}

bool isSameOccurrence(const QDateTime &a, const QDateTime &b)
{
    // Example: times 900 ms apart count as one occurrence; 1000 ms apart they do not.
    return std::llabs(a.toMSecsSinceEpoch() - b.toMSecsSinceEpoch()) < 1000;
}

QString DailyAlmanacReminder::idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Payload

QJsonObject DailyAlmanacReminderPayload::toJson() const
{
    // These four keys are always written; image info and file name only when present.
    QJsonObject object{{QStringLiteral("occurrenceDate"), dateValue(occurrenceDate)},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("language"), language.rawValue()},
                       {QStringLiteral("fetchedAt"), dateValue(fetchedAt)}};
    if (imageInfo)
        object.insert(QStringLiteral("imageInfo"), imageInfo->toJson());
    if (imageFileName)
        object.insert(QStringLiteral("imageFileName"), *imageFileName);
    return object;
}

std::optional<DailyAlmanacReminderPayload> DailyAlmanacReminderPayload::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    DailyAlmanacReminderPayload payload;
    payload.occurrenceDate = requireDate(reader, QStringLiteral("occurrenceDate"));
    payload.text = reader.requireString(QStringLiteral("text"));
    const std::optional<AppLanguage> language = AppLanguage::fromRawValue(reader.requireString(QStringLiteral("language")));
    // An unknown language fails the payload; english fills the field meanwhile.
    if (!language)
        reader.fail(QStringLiteral("language"), "\"english\" or \"chinese\"");
    payload.language = language.value_or(AppLanguage::english);
    if (const auto info = reader.object(QStringLiteral("imageInfo"))) {
        payload.imageInfo = ZavuriConversationImageInfo::fromJson(*info);
        // An image record that is present but does not decode fails the whole payload.
        if (!payload.imageInfo)
            reader.fail(QStringLiteral("imageInfo"), "an image record");
    }
    payload.imageFileName = reader.string(QStringLiteral("imageFileName"));
    payload.fetchedAt = requireDate(reader, QStringLiteral("fetchedAt"));
    if (reader.failed())
        return std::nullopt;
    return payload;
}

bool DailyAlmanacReminderPayload::operator==(const DailyAlmanacReminderPayload &other) const
{
    // Optional image fields compare with optional ==, so absent equals only absent.
    return sameInstant(occurrenceDate, other.occurrenceDate) && text == other.text && language == other.language
        && imageInfo == other.imageInfo && imageFileName == other.imageFileName
        && sameInstant(fetchedAt, other.fetchedAt);
}

// Reminder

QJsonObject DailyAlmanacReminder::toJson() const
{
    // QSet iteration order is unspecified, so the array's order may differ between writes of the
    // same reminder.
    QJsonArray weekdays;
    for (const int weekday : repeatWeekdays)
        weekdays.append(weekday);
    QJsonObject object{{QStringLiteral("id"), idText()},
                       {QStringLiteral("scheduleKind"), rawValue(scheduleKind)},
                       {QStringLiteral("minuteOfDay"), minuteOfDay},
                       {QStringLiteral("repeatWeekdays"), weekdays},
                       {QStringLiteral("createdAt"), dateValue(createdAt)},
                       {QStringLiteral("contentKind"), rawValue(contentKind)}};
    // Optional fields are left out when absent; the reader treats a missing key as none.
    if (scheduledDate)
        object.insert(QStringLiteral("scheduledDate"), dateValue(*scheduledDate));
    if (fortuneRequest)
        object.insert(QStringLiteral("fortuneRequest"), fortuneRequest->json);
    if (payload)
        object.insert(QStringLiteral("payload"), payload->toJson());
    if (lastDeliveredOccurrenceDate)
        object.insert(QStringLiteral("lastDeliveredOccurrenceDate"), dateValue(*lastDeliveredOccurrenceDate));
    return object;
}

std::optional<DailyAlmanacReminder> DailyAlmanacReminder::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Json::Reader reader(value.toObject());
    DailyAlmanacReminder reminder;

    reminder.id = QUuid::fromString(reader.requireString(QStringLiteral("id")));
    // QUuid::fromString gives a null UUID for text it cannot parse, which fails the record.
    if (reminder.id.isNull())
        reader.fail(QStringLiteral("id"), "a UUID");

    // A missing scheduleKind keeps the default weekly; only an unrecognised string fails.
    if (const auto kind = reader.string(QStringLiteral("scheduleKind"))) {
        if (*kind == QLatin1String("once"))
            reminder.scheduleKind = DailyAlmanacReminderScheduleKind::once;
        else if (*kind != QLatin1String("weekly"))
            reader.fail(QStringLiteral("scheduleKind"), "\"once\" or \"weekly\"");
    }

    // Out-of-range values would reach the week arithmetic; the record is kept aside unread.
    const qint64 minuteOfDay = reader.requireInteger(QStringLiteral("minuteOfDay"));
    if (minuteOfDay < 0 || minuteOfDay >= kMinutesPerDay)
        reader.fail(QStringLiteral("minuteOfDay"), "a minute of the day, 0 to 1439");
    // Clamped so the field holds a valid minute even in a record about to be rejected; for example
    // 1440 fails and is stored as 1439.
    reminder.minuteOfDay = int(std::clamp<qint64>(minuteOfDay, 0, kMinutesPerDay - 1));
    reminder.scheduledDate = readDate(reader, QStringLiteral("scheduledDate"));

    if (const auto weekdays = reader.array(QStringLiteral("repeatWeekdays"))) {
        for (const QJsonValue &weekday : *weekdays) {
            const std::optional<qint64> number = Json::exactInteger(weekday);
            // An entry without an integer value or outside 1 to 7 fails the record and ends the
            // loop; duplicate weekdays collapse in the set.
            if (!number || *number < 1 || *number > 7) {
                reader.fail(QStringLiteral("repeatWeekdays"), "weekdays, 1 to 7");
                break;
            }
            reminder.repeatWeekdays.insert(int(*number));
        }
    } else if (!reader.failed()) {
        // No array read and no failure so far: the reminder repeats on all seven days.
        reminder.repeatWeekdays = allWeekdays();
    }

    reminder.createdAt = requireDate(reader, QStringLiteral("createdAt"));

    if (const auto kind = reader.string(QStringLiteral("contentKind"))) {
        bool known = false;
        // A missing contentKind keeps dailyAlmanac; a present unrecognised one fails through
        // `known`.
        reminder.contentKind = petReminderContentKind(*kind, &known);
        if (!known)
            reader.fail(QStringLiteral("contentKind"), "\"dailyAlmanac\" or \"dailyFortune\"");
    }

    if (const auto request = reader.object(QStringLiteral("fortuneRequest")))
        reminder.fortuneRequest = ReminderFortuneProfile{*request};
    if (const auto payload = reader.object(QStringLiteral("payload"))) {
        reminder.payload = DailyAlmanacReminderPayload::fromJson(*payload);
        // A payload that fails its own parse fails the whole reminder.
        if (!reminder.payload)
            reader.fail(QStringLiteral("payload"), "a payload");
    }
    reminder.lastDeliveredOccurrenceDate = readDate(reader, QStringLiteral("lastDeliveredOccurrenceDate"));

    if (reader.failed())
        return std::nullopt;
    return reminder;
}

bool DailyAlmanacReminder::operator==(const DailyAlmanacReminder &other) const
{
    // Weekdays compare as sets, ignoring order; payload and fortune request use their own
    // equality.
    return id == other.id && scheduleKind == other.scheduleKind && minuteOfDay == other.minuteOfDay
        && sameInstant(scheduledDate, other.scheduledDate) && repeatWeekdays == other.repeatWeekdays
        && sameInstant(createdAt, other.createdAt) && contentKind == other.contentKind
        && fortuneRequest == other.fortuneRequest && payload == other.payload
        && sameInstant(lastDeliveredOccurrenceDate, other.lastDeliveredOccurrenceDate);
}

} // namespace quorril
