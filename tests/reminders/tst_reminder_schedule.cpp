// Next occurrences and the rules for adding reminders, under fixed time zones.
#include "ReminderTestSupport.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"
#include "reminders/ReminderOverlap.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;

// Exercises DailyAlmanacReminderStore's calendar rules in the New York, Berlin and Shanghai time
// zones. It covers next occurrences across month, year, leap-day and daylight-saving edges, the
// lead time a new reminder needs, the 20-minute spacing between reminders, list order, and
// ReminderOverlap's verdict for a whole day. StoreFixture builds a store on empty preferences with
// a manual clock. Tests that need existing reminders write their JSON under an IMEI key, then
// build or re-select a store so it reads them as after a restart. As the rows show, weekday 1 is
// Sunday and 7 is Saturday.
Q_DECLARE_METATYPE(quorril::DailyAlmanacReminderAddResult)

namespace {
// Zones built from system time zone data; initTestCase stops the run if any of them is invalid.
const QTimeZone newYork("America/New_York");
const QTimeZone berlin("Europe/Berlin");
const QTimeZone shanghai("Asia/Shanghai");
using Result = DailyAlmanacReminderAddResult;

struct StoreFixture {
    // now defaults to the real current time; tests that depend on it pass their own.
    explicit StoreFixture(const QTimeZone &zone, const QDateTime &now = QDateTime::currentDateTimeUtc())
        : clock(now)
        , store(preferences,
                {QString::fromLatin1(DailyAlmanacReminderStore::almanacStorageKey), QStringLiteral("Test"),
                 QStringLiteral("/nonexistent"), QStringLiteral("8615"), ReminderCalendar(zone)},
                clock)
    {
    }
    // Declared before store so that it, like clock, is constructed before store receives it.
    Preferences preferences{QString()};
    ManualClock clock;
    DailyAlmanacReminderStore store;
};
} // namespace

class TestReminderSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(newYork.isValid() && berlin.isValid() && shanghai.isValid());
    }

    void nextOccurrence_data()
    {
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<DailyAlmanacReminder>("reminder");
        // Read through localTime in the row's zone, so the same text means different instants in
        // different zones.
        QTest::addColumn<QString>("after");    // local time in the zone
        QTest::addColumn<QDateTime>("expected"); // invalid: none

        const QSet<int> everyDay = DailyAlmanacReminder::allWeekdays();
        // 2026-01-31 is a Saturday, 2026-12-31 a Thursday.
        QTest::newRow("daily, later today") << shanghai << weeklyReminder(480, everyDay) << "2026-01-10 07:59"
                                            << localTime(shanghai, "2026-01-10 08:00");
        // The slot itself counts as a next occurrence.
        QTest::newRow("daily, exactly at the slot") << shanghai << weeklyReminder(480, everyDay)
                                                    << "2026-01-10 08:00" << localTime(shanghai, "2026-01-10 08:00");
        QTest::newRow("daily, a second past the slot") << shanghai << weeklyReminder(480, everyDay)
                                                       << "2026-01-10 08:00:01"
                                                       << localTime(shanghai, "2026-01-11 08:00");
        // Saturday 23:30 on 31 January rolls over to Sunday 1 February.
        QTest::newRow("Sunday only, across a month end") << shanghai << weeklyReminder(480, {1}) << "2026-01-31 23:30"
                                                         << localTime(shanghai, "2026-02-01 08:00");
        QTest::newRow("Friday only, across a year end") << berlin << weeklyReminder(15, {6}) << "2026-12-31 23:59"
                                                        << localTime(berlin, "2027-01-01 00:15");
        // 27 February 2028 is a Sunday and 11:00 is past the 10:00 slot. The next Sunday comes 7
        // days later across 29 February: 5 March.
        QTest::newRow("leap day") << newYork << weeklyReminder(600, {1}) << "2028-02-27 11:00"
                                  << localTime(newYork, "2028-03-05 10:00");
        // Saturday's 08:00 has passed at 09:00, so the only match is the Saturday a week later.
        QTest::newRow("only weekday already past today: a week later")
            << shanghai << weeklyReminder(480, {7}) << "2026-01-31 09:00" << localTime(shanghai, "2026-02-07 08:00");
        // Numbers outside 1 to 7 are ignored, leaving no day and no occurrence.
        QTest::newRow("no valid weekday") << shanghai << weeklyReminder(480, {0, 8}) << "2026-01-31 09:00" << QDateTime();
        QTest::newRow("empty weekdays") << shanghai << weeklyReminder(480, {}) << "2026-01-31 09:00" << QDateTime();

        // Daylight-saving changes: a skipped time becomes the moment of the
        // change; a repeated time takes its first instance.
        QTest::newRow("New York, spring gap") << newYork << weeklyReminder(150, {1}) << "2026-03-08 00:00"
                                              << utcTime("2026-03-08 07:00");
        // 01:30 on 1 November happens twice; the first instance is in EDT (UTC-4), so it is 05:30
        // UTC.
        QTest::newRow("New York, autumn repeat") << newYork << weeklyReminder(90, {1}) << "2026-11-01 00:00"
                                                 << utcTime("2026-11-01 05:30");
        // The next day, 08:00 EDT is 12:00 UTC: the local time stays fixed while the UTC offset
        // changes.
        QTest::newRow("New York, day after the change keeps local time")
            << newYork << weeklyReminder(480, everyDay) << "2026-03-08 09:00" << utcTime("2026-03-09 12:00");
        // Berlin skips 02:00-03:00 on 29 March; the change happens at 02:00 CET, which is 01:00
        // UTC.
        QTest::newRow("Berlin, spring gap") << berlin << weeklyReminder(150, {1}) << "2026-03-29 00:00"
                                            << utcTime("2026-03-29 01:00");
        // The first 02:30 on 25 October is in CEST (UTC+2), so it is 00:30 UTC.
        QTest::newRow("Berlin, autumn repeat") << berlin << weeklyReminder(150, {1}) << "2026-10-25 00:00"
                                               << utcTime("2026-10-25 00:30");
        // The second 02:30 of that night is never used, so the next occurrence is 02:30 CET on 1
        // November, which is 01:30 UTC.
        QTest::newRow("Berlin, after the first instance of a repeat the next week")
            << berlin << weeklyReminder(150, {1}) << "2026-10-25 02:45" << utcTime("2026-11-01 01:30");

        const QDateTime onceDate = localTime(shanghai, "2026-05-01 09:00");
        QTest::newRow("once, exactly at its date") << shanghai << onceReminder(onceDate, 540) << "2026-05-01 09:00"
                                                   << onceDate;
        // A once reminder does not repeat, so one second past its date leaves nothing.
        QTest::newRow("once, a second late") << shanghai << onceReminder(onceDate, 540) << "2026-05-01 09:00:01"
                                             << QDateTime();
    }
    void nextOccurrence()
    {
        QFETCH(QTimeZone, zone);
        QFETCH(DailyAlmanacReminder, reminder);
        QFETCH(QString, after);
        QFETCH(QDateTime, expected);
        StoreFixture fixture(zone);
        // Results are compared in UTC so that differences in zone representation do not matter.
        const std::optional<QDateTime> next = fixture.store.nextOccurrence(reminder, localTime(zone, after));
        QCOMPARE(next.has_value(), expected.isValid());
        if (next)
            QCOMPARE(next->toUTC(), expected.toUTC());
    }

    void addOnceLeadTime_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("date");
        QTest::addColumn<Result>("expected");
        QTest::newRow("exactly 1200 s ahead") << "2026-06-01 12:00:00" << "2026-06-01 12:20:00" << Result::added;
        QTest::newRow("1199 s ahead") << "2026-06-01 12:00:01" << "2026-06-01 12:20:00" << Result::tooSoon;
        // The seconds are dropped to 12:20:00, which is only 1170 s after 12:00:30. The check
        // fails even though 12:20:59 would be 1229 s away.
        QTest::newRow("seconds dropped before the check") << "2026-06-01 12:00:30" << "2026-06-01 12:20:59"
                                                          << Result::tooSoon;
        QTest::newRow("in the past") << "2026-06-01 12:00:00" << "2026-05-31 12:00:00" << Result::tooSoon;
    }
    void addOnceLeadTime()
    {
        QFETCH(QString, now);
        QFETCH(QString, date);
        QFETCH(Result, expected);
        StoreFixture fixture(berlin, localTime(berlin, now));
        QCOMPARE(fixture.store.addOnce(localTime(berlin, date), localTime(berlin, now),
                                       PetReminderContentKind::dailyAlmanac, std::nullopt),
                 expected);
        // A refused reminder must leave the list unchanged.
        QCOMPARE(fixture.store.reminders().size(), expected == Result::added ? 1 : 0);
        if (expected == Result::added) {
            const DailyAlmanacReminder &added = fixture.store.reminders().first();
            QCOMPARE(added.scheduledDate->toUTC(), localTime(berlin, date).toUTC());
            // Minute of day is taken from the local time: 12 * 60 + 20 = 740.
            QCOMPARE(added.minuteOfDay, 12 * 60 + 20);
            QVERIFY(added.repeatWeekdays.isEmpty());
        }
    }

    // Existing reminders, then a candidate; "now" is Monday 2026-06-01 06:00 in Berlin.
    void spacing_data()
    {
        QTest::addColumn<QList<DailyAlmanacReminder>>("existing");
        QTest::addColumn<bool>("candidateWeekly");
        QTest::addColumn<QString>("candidateTime"); // once: local date and time; weekly: time on the given days
        QTest::addColumn<QSet<int>>("candidateDays");
        QTest::addColumn<Result>("expected");

        // Builds a once reminder whose minute of day matches its local time.
        auto once = [](const QString &local) {
            const QDateTime date = localTime(berlin, local);
            return onceReminder(date, date.time().hour() * 60 + date.time().minute());
        };
        // Spacing is strict: 19 minutes apart conflicts and 20 is allowed.
        QTest::newRow("two once 19 minutes apart") << QList{once("2026-06-03 10:00")} << false << "2026-06-03 10:19"
                                                   << QSet<int>{} << Result::conflictsWithExistingReminder;
        QTest::newRow("two once 20 minutes apart") << QList{once("2026-06-03 10:00")} << false << "2026-06-03 10:20"
                                                   << QSet<int>{} << Result::added;
        // For weekly candidates only the time of day of candidateTime counts; the days come from
        // candidateDays.
        QTest::newRow("weekly Monday 08:00 against Monday 08:19") << QList{weeklyReminder(480, {2})} << true
                                                                 << "2026-06-01 08:19" << QSet<int>{2}
                                                                 << Result::conflictsWithExistingReminder;
        QTest::newRow("weekly Monday 08:00 against Monday 08:20") << QList{weeklyReminder(480, {2})} << true
                                                                 << "2026-06-01 08:20" << QSet<int>{2} << Result::added;
        QTest::newRow("weekly Monday against Tuesday") << QList{weeklyReminder(480, {2})} << true << "2026-06-01 08:00"
                                                       << QSet<int>{3} << Result::added;
        // Saturday 23:50 and Sunday 00:05 are 15 minutes apart across both midnight and the end of
        // the week.
        QTest::newRow("Saturday 23:50 against Sunday 00:05") << QList{weeklyReminder(23 * 60 + 50, {7})} << true
                                                             << "2026-06-01 00:05" << QSet<int>{1}
                                                             << Result::conflictsWithExistingReminder;
        // 9 June 2026 is a Tuesday, and Monday 23:55 is 15 minutes before Tuesday 00:10.
        QTest::newRow("once Tuesday 00:10 against weekly Monday 23:55")
            << QList{weeklyReminder(23 * 60 + 55, {2})} << false << "2026-06-09 00:10" << QSet<int>{}
            << Result::conflictsWithExistingReminder;
        // Sunday 23:55 is more than a day before Tuesday 00:10, so there is no conflict.
        QTest::newRow("once Tuesday 00:10 against weekly Sunday 23:55")
            << QList{weeklyReminder(23 * 60 + 55, {1})} << false << "2026-06-09 00:10" << QSet<int>{} << Result::added;
        // The once reminder's date lies before now, so it has no coming occurrence to clash with.
        QTest::newRow("a spent once reminder never conflicts") << QList{once("2026-05-31 08:00")} << true
                                                               << "2026-06-01 08:05" << QSet<int>{1, 2} << Result::added;
        // 7 June 2026 is a Sunday, and 08:00 is 5 minutes from the candidate's Sunday 08:05.
        QTest::newRow("a coming once reminder on a chosen day conflicts")
            << QList{once("2026-06-07 08:00")} << true << "2026-06-01 08:05" << QSet<int>{1}
            << Result::conflictsWithExistingReminder;
        // 06:05 today would also be too soon, but the lack of valid days is reported first.
        QTest::newRow("weekdays are checked before the lead time") << QList<DailyAlmanacReminder>{} << true
                                                                   << "2026-06-01 06:05" << QSet<int>{0, 8}
                                                                   << Result::missingRepeatDays;
        // Day 0 is dropped and Tuesday 09:00 remains.
        QTest::newRow("out-of-range days are dropped, the rest kept") << QList<DailyAlmanacReminder>{} << true
                                                                      << "2026-06-01 09:00" << QSet<int>{0, 3}
                                                                      << Result::added;
        // Today is Monday, and its 06:10 slot is only 10 minutes after 06:00, under the 1200 s
        // lead time.
        QTest::newRow("today's slot 10 minutes ahead is too soon") << QList<DailyAlmanacReminder>{} << true
                                                                   << "2026-06-01 06:10" << QSet<int>{2}
                                                                   << Result::tooSoon;
        // The existing 06:10 Monday reminder would also clash, but the lead time is checked first.
        QTest::newRow("the lead time is checked before the spacing") << QList{weeklyReminder(370, {2})} << true
                                                                     << "2026-06-01 06:10" << QSet<int>{2}
                                                                     << Result::tooSoon;
    }
    void spacing()
    {
        QFETCH(QList<DailyAlmanacReminder>, existing);
        QFETCH(bool, candidateWeekly);
        QFETCH(QString, candidateTime);
        QFETCH(QSet<int>, candidateDays);
        QFETCH(Result, expected);

        const QDateTime now = localTime(berlin, "2026-06-01 06:00");
        // The fixture here provides only its clock; the store under test is built below from its
        // own preferences.
        StoreFixture fixture(berlin, now);
        // Stored through the preferences, as a restart would find them.
        Preferences preferences{QString()};
        {
            QJsonArray array;
            for (const DailyAlmanacReminder &reminder : existing)
                array.append(reminder.toJson());
            // The key ends with the IMEI that the store is given, so the store loads these records
            // when it is built.
            preferences.setData(QStringLiteral("quorril.dailyAlmanacReminders.imei.8615"),
                                QJsonDocument(array).toJson());
        }
        DailyAlmanacReminderStore store(preferences,
                                        {QString::fromLatin1(DailyAlmanacReminderStore::almanacStorageKey), {},
                                         QStringLiteral("/nonexistent"), QStringLiteral("8615"), ReminderCalendar(berlin)},
                                        fixture.clock);
        QCOMPARE(store.reminders().size(), existing.size());
        const QDateTime time = localTime(berlin, candidateTime);
        // Validation alone must not add anything, and adding must then give the same result.
        const Result validated = candidateWeekly ? store.validateRepeating(time, candidateDays, now)
                                                 : store.validateOnce(time, now);
        QCOMPARE(validated, expected);
        QCOMPARE(store.reminders().size(), existing.size());
        const Result added = candidateWeekly
            ? store.addRepeating(time, candidateDays, now, PetReminderContentKind::dailyFortune, std::nullopt)
            : store.addOnce(time, now, PetReminderContentKind::dailyFortune, std::nullopt);
        QCOMPARE(added, expected);
        QCOMPARE(store.reminders().size(), existing.size() + (expected == Result::added ? 1 : 0));
    }

    void weeklyCandidateKeepsOnlyValidDaysAndTimeOfDay()
    {
        const QDateTime now = localTime(shanghai, "2026-06-01 06:00");
        StoreFixture fixture(shanghai, now);
        // Only the time of day counts; the date is years away.
        QCOMPARE(fixture.store.addRepeating(localTime(shanghai, "2031-02-03 21:45"), {0, 3, 9}, now,
                                            PetReminderContentKind::dailyAlmanac, std::nullopt),
                 Result::added);
        const DailyAlmanacReminder added = fixture.store.reminders().first();
        QCOMPARE(added.repeatWeekdays, (QSet<int>{3}));
        QCOMPARE(added.minuteOfDay, 21 * 60 + 45);
        QVERIFY(!added.scheduledDate);
        // createdAt comes from the clock, which the fixture set to now.
        QCOMPARE(added.createdAt, now);
    }

    void listOrder()
    {
        const QDateTime now = localTime(shanghai, "2026-06-01 06:00");
        StoreFixture fixture(shanghai, now);
        DailyAlmanacReminderStore &store = fixture.store;
        // Added in an order that the list must not keep.
        QCOMPARE(store.addRepeating(localTime(shanghai, "2026-06-01 09:00"), {2}, now,
                                    PetReminderContentKind::dailyAlmanac, std::nullopt),
                 Result::added);
        // Distinct creation times keep the order from depending on the creation-time tie-break.
        fixture.clock.advance(std::chrono::seconds(1));
        QCOMPARE(store.addOnce(localTime(shanghai, "2026-06-01 07:00"), now, PetReminderContentKind::dailyAlmanac,
                               std::nullopt),
                 Result::added);
        // The once reminder at 07:00 today comes before the weekly one at 09:00, even though it
        // was added later.
        QCOMPARE(store.reminders().at(0).scheduleKind, DailyAlmanacReminderScheduleKind::once);

        // Restarted two hours later: the once reminder is spent and goes last.
        fixture.clock.setNow(localTime(shanghai, "2026-06-01 08:00"));
        // Clearing the selection and selecting 8615 again makes the store reload its records.
        QVERIFY(store.selectDeviceIMEI(std::nullopt));
        QVERIFY(store.selectDeviceIMEI(QStringLiteral("8615")));
        QCOMPARE(store.reminders().size(), 2);
        QCOMPARE(store.reminders().at(0).scheduleKind, DailyAlmanacReminderScheduleKind::weekly);
        QCOMPARE(store.reminders().at(1).scheduleKind, DailyAlmanacReminderScheduleKind::once);
    }

    void equalOccurrencesAreListedByCreation()
    {
        const QDateTime now = localTime(shanghai, "2026-06-01 06:00");
        StoreFixture fixture(shanghai, now);
        QJsonArray array;
        const DailyAlmanacReminder later = weeklyReminder(600, {2}, now.addSecs(5));
        const DailyAlmanacReminder earlier = weeklyReminder(600, {2, 3}, now);
        array.append(later.toJson());
        array.append(earlier.toJson());
        // The later-created reminder is stored first; both next fall on Monday 10:00, so only
        // creation time can order them.
        fixture.preferences.setData(QStringLiteral("quorril.dailyAlmanacReminders.imei.other"),
                                    QJsonDocument(array).toJson());
        QVERIFY(fixture.store.selectDeviceIMEI(QStringLiteral("other")));
        QCOMPARE(fixture.store.reminders().at(0).id, earlier.id);
        QCOMPARE(fixture.store.reminders().at(1).id, later.id);
    }

    // The overlap rule settled for three days at once agrees with setting one
    // occurrence against every other: a chain where the first and the last act,
    // and a random crowd with equal creation times and a listed twice record.
    void overlapAgreesWithOneByOne()
    {
        // Saturday noon, so the Sunday under test is fully ahead.
        const QDateTime now = localTime(berlin, "2026-03-28 12:00");
        StoreFixture fixture(berlin, now);
        DailyAlmanacReminderStore &store = fixture.store;
        const QDate day(2026, 3, 29); // the spring-forward Sunday
        // Chain trace: 08:00 and 08:15 are within 20 minutes, and 08:00 was created earlier (+20 s
        // against +30 s), so it wins. 08:15 and 08:30 also clash, and 08:30 (+10 s) wins. 08:00
        // and 08:30 are 30 minutes apart and do not touch.
        QList<DailyAlmanacReminder> reminders{weeklyReminder(8 * 60, {1}, now.addSecs(20)),
                                              weeklyReminder(8 * 60 + 15, {1}, now.addSecs(30)),
                                              weeklyReminder(8 * 60 + 30, {1}, now.addSecs(10))};
        // A fixed seed makes the crowd the same on every run.
        QRandomGenerator random(37);
        for (int i = 0; i < 300; ++i) {
            // Crowds around 01:00-03:00 (the skipped hour) and around midnight.
            const int minute = i % 2 ? 60 + int(random.bounded(120)) : (1440 - 40 + int(random.bounded(80))) % 1440;
            // Saturday, Sunday and Monday give neighbours across both midnights. Creation offsets
            // of 0 to 24 s make equal creation times frequent, so the id tie-break is exercised.
            reminders.append(weeklyReminder(minute, {7, 1, 2}, now.addSecs(qint64(random.bounded(25)))));
        }
        // The same record, with the same id, appears twice in storage.
        reminders.append(reminders[7]);
        QJsonArray array;
        for (const DailyAlmanacReminder &reminder : std::as_const(reminders))
            array.append(reminder.toJson());
        fixture.preferences.setData(QStringLiteral("quorril.dailyAlmanacReminders.imei.crowd"),
                                    QJsonDocument(array).toJson());
        QVERIFY(store.selectDeviceIMEI(QStringLiteral("crowd")));

        // Reference rule: every stored reminder's occurrences on the day of o and the days on
        // either side compete if they lie under 1,200,000 ms (20 minutes) from o. The earliest
        // createdAt wins, then the smaller idText. r's own occurrence at distance 0 is always a
        // candidate, so winner is set by the end.
        const auto oneByOne = [&](const DailyAlmanacReminder &r, const QDateTime &o) {
            const DailyAlmanacReminder *winner = nullptr;
            QDateTime winnerAt;
            for (const DailyAlmanacReminder &s : store.reminders()) {
                for (int d = -1; d <= 1; ++d) {
                    const std::optional<QDateTime> p = store.occurrenceOnDay(s, store.calendar().day(o).addDays(d));
                    if (!p || std::llabs(p->msecsTo(o)) >= 1'200'000)
                        continue;
                    if (!winner || s.createdAt < winner->createdAt
                        || (s.createdAt == winner->createdAt && s.idText() < winner->idText())) {
                        winner = &s;
                        winnerAt = *p;
                    }
                }
            }
            // r must win with this very occurrence; winning with another occurrence does not
            // count.
            return winner->id == r.id && isSameOccurrence(winnerAt, o);
        };
        // Settles every occurrence of the day at once, unlike oneByOne, which scans all reminders
        // for each question.
        const ReminderOverlap overlap(store, day);
        int winners = 0;
        for (const DailyAlmanacReminder &reminder : store.reminders()) {
            const std::optional<QDateTime> occurrence = store.occurrenceOnDay(reminder, day);
            // Every reminder includes Sunday, so each has an occurrence on the day.
            QVERIFY(occurrence);
            const bool wins = overlap.wins(reminder.id, *occurrence);
            QVERIFY2(wins == oneByOne(reminder, *occurrence), qPrintable(reminder.idText()));
            winners += wins ? 1 : 0;
        }
        // More than two winners shows the crowd does not collapse to a single survivor.
        QVERIFY(winners > 2);
        QVERIFY(overlap.wins(reminders[0].id, localTime(berlin, "2026-03-29 08:00")));
        // 08:15 loses to both of its neighbours, as traced above.
        QVERIFY(!overlap.wins(reminders[1].id, localTime(berlin, "2026-03-29 08:15")));
        QVERIFY(overlap.wins(reminders[2].id, localTime(berlin, "2026-03-29 08:30")));
    }
};

QTEST_GUILESS_MAIN(TestReminderSchedule)
#include "tst_reminder_schedule.moc"
