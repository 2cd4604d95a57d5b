// The stored JSON form of reminders and their payloads.
#include "ReminderTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;

namespace {
// Checks the JSON form in which DailyAlmanacReminder is stored. It covers round trips of bare and
// filled reminders, the exact written form of a few fields, the defaults taken for absent or null
// keys, and a list of records that fromJson must refuse. Reminders come from the shared
// weeklyReminder and onceReminder helpers, with when as their creation time. Payloads are built
// around when as well, and its 250 ms fraction makes sub-second loss visible.
const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'800'000'000'250, Qt::UTC);

// Negative numbers and two arrays of strings show that the profile object is stored and read back
// exactly as given, not reshaped.
ReminderFortuneProfile fortuneRequest()
{
    // As the fortune form writes it; reminders keep it as it came.
    return ReminderFortuneProfile{QJsonDocument::fromJson(
                                      R"({"gender":"female","birthDate":-347155200,"birthTime":-347112000,)"
                                      R"("topicIDs":["career","love"],"customTopics":["garden","music"]})")
                                      .object()};
}

// The payload's occurrence is when and it was fetched 600 s before. The two braced arguments are
// left at their defaults, and the image parts are filled only on request.
DailyAlmanacReminderPayload payload(bool withImage)
{
    DailyAlmanacReminderPayload payload{when, QStringLiteral("Today favours patience."), AppLanguage::chinese, {}, {},
                                        when.addSecs(-600)};
    if (withImage) {
        ZavuriConversationImageInfo info;
        info.imageURL = QStringLiteral("https://images.example/a.png");
        // 86400 s is one day.
        info.expiresInSeconds = 86400;
        payload.imageInfo = info;
        payload.imageFileName = QStringLiteral("A-1.image");
    }
    return payload;
}

// Gives an empty object when the text is not valid JSON or its top level is not an object.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}
} // namespace

class TestReminderRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<DailyAlmanacReminder>("reminder");
        // Weekdays 2, 4 and 6 with minute 510; the same object is extended below for a fuller row.
        DailyAlmanacReminder weekly = weeklyReminder(510, {2, 4, 6}, when);
        QTest::newRow("weekly, bare") << weekly;
        // Minute 1439 is the last allowed minute of the day.
        DailyAlmanacReminder once = onceReminder(when.addDays(2), 1439, when);
        QTest::newRow("once, bare") << once;
        // newRow stores a copy, so changing weekly here leaves the earlier bare row untouched.
        weekly.contentKind = PetReminderContentKind::dailyFortune;
        weekly.fortuneRequest = fortuneRequest();
        weekly.payload = payload(true);
        weekly.lastDeliveredOccurrenceDate = when;
        QTest::newRow("weekly fortune with payload, image and mark") << weekly;
        once.payload = payload(false);
        QTest::newRow("once with a payload without image") << once;
    }
    void roundTrip()
    {
        QFETCH(DailyAlmanacReminder, reminder);
        // Compact serialisation and a fresh parse imitate storage. The equality check then covers
        // every field, including the milliseconds of each date.
        const QByteArray stored = QJsonDocument(reminder.toJson()).toJson(QJsonDocument::Compact);
        const std::optional<DailyAlmanacReminder> read =
            DailyAlmanacReminder::fromJson(QJsonDocument::fromJson(stored).object());
        QVERIFY(read.has_value());
        QCOMPARE(*read, reminder);
    }

    void writtenForm()
    {
        // Minute 0 is the lower end of the range.
        const QJsonObject once = onceReminder(when, 0, when).toJson();
        QCOMPARE(once.value("scheduleKind").toString(), QStringLiteral("once"));
        // A once reminder still writes repeatWeekdays, as an empty array, while absent optional
        // parts write no key at all.
        QCOMPARE(once.value("repeatWeekdays").toArray(), QJsonArray());
        QVERIFY(!once.contains("payload"));
        QVERIFY(!once.contains("lastDeliveredOccurrenceDate"));
        QVERIFY(!once.contains("fortuneRequest"));
        // Seconds since 2001-01-01 UTC, identifiers upper-case.
        QCOMPARE(once.value("createdAt").toDouble(), 1'800'000'000.25 - 978'307'200.0);
        QCOMPARE(once.value("id").toString(), once.value("id").toString().toUpper());
        // QUuid's default text form is wrapped in braces; the stored id has none.
        QVERIFY(!once.value("id").toString().startsWith('{'));
    }

    void defaultsOfAbsentKeys()
    {
        // Null values act like absent keys: weekly, every weekday, almanac content, and no
        // optional parts.
        const auto bare = DailyAlmanacReminder::fromJson(
            parse(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":480,"createdAt":1,)"
                  R"("scheduleKind":null,"contentKind":null})"));
        QVERIFY(bare.has_value());
        QCOMPARE(bare->scheduleKind, DailyAlmanacReminderScheduleKind::weekly);
        QCOMPARE(bare->repeatWeekdays, DailyAlmanacReminder::allWeekdays());
        QCOMPARE(bare->contentKind, PetReminderContentKind::dailyAlmanac);
        QVERIFY(!bare->payload && !bare->fortuneRequest && !bare->lastDeliveredOccurrenceDate && !bare->scheduledDate);

        const auto edges = DailyAlmanacReminder::fromJson(
            parse(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":1439,"createdAt":1,"repeatWeekdays":[1,7]})"));
        QVERIFY(edges.has_value());
        QCOMPARE(edges->minuteOfDay, 1439);

        // An empty weekday array stays empty, unlike an absent key, which gives every weekday.
        const auto empty = DailyAlmanacReminder::fromJson(
            parse(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":480,"createdAt":1,"repeatWeekdays":[]})"));
        QVERIFY(empty.has_value());
        QVERIFY(empty->repeatWeekdays.isEmpty());
    }

    void unreadableRecords_data()
    {
        QTest::addColumn<QByteArray>("json");
        // A valid core to which each row adds one bad key.
        const QByteArray head = R"("id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":480,"createdAt":1)";
        QTest::newRow("unknown schedule kind") << R"({)" + head + R"(,"scheduleKind":"monthly"})";
        QTest::newRow("unknown content kind") << R"({)" + head + R"(,"contentKind":"horoscope"})";
        QTest::newRow("missing id") << QByteArray(R"({"minuteOfDay":480,"createdAt":1})");
        QTest::newRow("id not a UUID") << QByteArray(R"({"id":"8615","minuteOfDay":480,"createdAt":1})");
        // Types are strict: a numeric string is refused even though it holds a valid minute.
        QTest::newRow("minute as text")
            << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":"480","createdAt":1})");
        QTest::newRow("missing createdAt")
            << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":480})");
        QTest::newRow("weekday as text") << R"({)" + head + R"(,"repeatWeekdays":["2"]})";
        QTest::newRow("weekdays as object") << R"({)" + head + R"(,"repeatWeekdays":{}})";
        // Weekdays are 1 to 7 and minutes 0 to 1439; others would reach the week arithmetic.
        QTest::newRow("weekday 0") << R"({)" + head + R"(,"repeatWeekdays":[2,0]})";
        QTest::newRow("weekday 8") << R"({)" + head + R"(,"repeatWeekdays":[8]})";
        QTest::newRow("weekday beyond 32 bits") << R"({)" + head + R"(,"repeatWeekdays":[2147483647]})";
        QTest::newRow("minute -1")
            << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":-1,"createdAt":1})");
        QTest::newRow("minute 1440")
            << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":1440,"createdAt":1})");
        QTest::newRow("minute near the 32-bit end")
            << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":2147483000,"createdAt":1})");
        QTest::newRow("payload without text")
            << R"({)" + head + R"(,"payload":{"occurrenceDate":1,"language":"english","fetchedAt":1}})";
        // Only known languages are accepted; an unknown name rejects the whole record, not just
        // the payload.
        QTest::newRow("payload in another language")
            << R"({)" + head + R"(,"payload":{"occurrenceDate":1,"text":"t","language":"french","fetchedAt":1}})";
        QTest::newRow("image record of the wrong type")
            << R"({)" + head + R"(,"payload":{"occurrenceDate":1,"text":"t","language":"english","fetchedAt":1,"imageInfo":[]}})";
        // The fortune request must be a JSON object; any other value rejects the record.
        QTest::newRow("fortune request not an object") << R"({)" + head + R"(,"fortuneRequest":["male"]})";
        QTest::newRow("delivery mark as text") << R"({)" + head + R"(,"lastDeliveredOccurrenceDate":"today"})";
        QTest::newRow("not an object") << QByteArray("[1,2]");
    }
    void unreadableRecords()
    {
        QFETCH(QByteArray, json);
        // Each sample is wrapped in an array so that every row, including the top-level array,
        // parses. isNull then confirms the sample is valid JSON, so the refusal can only come from
        // fromJson.
        const QJsonDocument document = QJsonDocument::fromJson("[" + json + "]");
        QVERIFY(!document.isNull());
        QVERIFY(!DailyAlmanacReminder::fromJson(document.array().first()).has_value());
    }
};

QTEST_GUILESS_MAIN(TestReminderRecords)
#include "tst_reminder_records.moc"
