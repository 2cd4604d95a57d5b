// The scheduler's timing with a manual clock and a fetcher answered by the test.
#include "FakeReminderFetcher.h"
#include "ReminderTestSupport.h"
#include "common/NotificationNames.h"
#include "l10n/L10n.h"
#include "characters/PetCharacterPlugin.h"
#include "foundation/NotificationCenter.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderScheduler.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;

namespace {
// Default zone of the reminders. init puts m_zone back to it before every test, because the
// change-night tests swap in other zones.
const QTimeZone berlin("Europe/Berlin");
} // namespace

// Each test starts from init with an empty preferences file and a manual clock at Berlin midnight
// on 2026-06-01. restart then builds the two stores, the fake fetcher, the notification and
// delivery centers and the scheduler.
class TestReminderScheduler : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The reminders' zone; the clock runs in UTC, as the program's does.
    QTimeZone m_zone = berlin;
    // Backs both stores. restart recreates it from preferences.json in m_dir, so whatever the
    // stores wrote before a restart is read again afterwards.
    std::unique_ptr<Preferences> m_preferences;
    // Shared by the stores and the scheduler. Its time only moves through setNow and advance, and
    // advancing it is what lets the scheduler's passes run in these tests.
    std::unique_ptr<ManualClock> m_clock;
    // Store for almanac reminders. The scheduler takes it by reference, so it must outlive
    // m_scheduler.
    std::unique_ptr<DailyAlmanacReminderStore> m_almanac;
    // Store for fortune reminders. It reaches the scheduler as a raw pointer.
    std::unique_ptr<DailyAlmanacReminderStore> m_fortune;
    // Replaced on each restart, so `calls` indices start again from 0 after a restart.
    std::shared_ptr<FakeReminderFetcher> m_fetcher;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<DailyAlmanacReminderDeliveryCenter> m_deliveries;
    // Always destroyed before the stores, preferences and centers it refers to.
    std::unique_ptr<DailyAlmanacReminderScheduler> m_scheduler;
    // Filled by the observer registered in restart. Only init clears it, so its count spans
    // restarts within one test.
    QList<DailyAlmanacReminderDelivery> m_posted;
    // Clock time of each posted notification, parallel to m_posted. changeNightDeliversOnce uses
    // it to check when a delivery happened, not only which occurrence it was for.
    QList<QDateTime> m_postedAt;

    // Builds a store under `key` with its images directory inside m_dir, the device "8615" and a
    // calendar in the current m_zone. m_zone must therefore be set before restart runs.
    std::unique_ptr<DailyAlmanacReminderStore> makeStore(const char *key)
    {
        return std::make_unique<DailyAlmanacReminderStore>(
            *m_preferences,
            DailyAlmanacReminderStore::Options{QString::fromLatin1(key), {}, m_dir.filePath(QStringLiteral("images")),
                                               QStringLiteral("8615"), ReminderCalendar(m_zone)},
            *m_clock);
    }
    // A restart of the program: stores, fetcher and scheduler made afresh from the stored preferences.
    void restart()
    {
        // The scheduler goes first because it holds the almanac store by reference and the fortune
        // store by pointer.
        m_scheduler.reset();
        // Quitting writes the preferences before the next start reads them.
        m_almanac.reset();
        // Both stores are gone before the preferences they write into.
        m_fortune.reset();
        m_preferences.reset();
        // The new Preferences reads the same file again, so reminders, payloads and delivered
        // marks survive the restart.
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("preferences.json")));
        m_almanac = makeStore(DailyAlmanacReminderStore::almanacStorageKey);
        m_fortune = makeStore(DailyAlmanacReminderStore::fortuneStorageKey);
        // A fresh fetcher has no calls. After a restart, a zero call count means the restarted
        // scheduler started no fetch.
        m_fetcher = std::make_shared<FakeReminderFetcher>();
        m_deliveries = std::make_unique<DailyAlmanacReminderDeliveryCenter>();
        // The center is rebuilt on each restart, so the observer is registered again each time.
        m_notifications = std::make_unique<NotificationCenter>();
        // The lambda unwraps the delivery carried in note.object and stamps the clock's time at
        // posting.
        m_notifications->addObserver(QString::fromLatin1(NotificationNames::quorrilDailyAlmanacReminderDue),
                                     m_notifications.get(), [this](const Notification &note) {
                                         m_posted.append(note.object.value<DailyAlmanacReminderDelivery>());
                                         m_postedAt.append(m_clock->now());
                                     });
        // The environment fixes the language to English and the character to aldricVenn. Its
        // fortune-prompt builder turns a profile whose customTopics is [garden] into "Read my
        // fortune: garden". overlappingRemindersOfOneStore expects the fetched prompt to add "
        // #GEN_IMG_CMD#" to that.
        m_scheduler = std::make_unique<DailyAlmanacReminderScheduler>(
            *m_almanac, m_fortune.get(), m_fetcher,
            DailyAlmanacReminderScheduler::Environment{m_notifications.get(), m_deliveries.get(),
                                                       [] { return AppLanguage(AppLanguage::english); },
                                                       [] { return PetCharacter(PetCharacter::aldricVenn); },
                                                       [](const ReminderFortuneProfile &profile, AppLanguage) {
                                                           // Only the first customTopics entry is used.
                                                           return std::optional(
                                                               QStringLiteral("Read my fortune: ")
                                                               + profile.json.value("customTopics").toArray().first().toString());
                                                       }},
            *m_clock);
    }
    // A wall-clock time of the reminders' zone, as the clock holds it.
    QDateTime at(const QString &local) const { return localTime(m_zone, local).toUTC(); }
    // Adds a weekly reminder made an hour before `now`.
    DailyAlmanacReminder addWeekly(DailyAlmanacReminderStore &store, const QString &time, QSet<int> days,
                                   PetReminderContentKind kind = PetReminderContentKind::dailyAlmanac,
                                   std::optional<ReminderFortuneProfile> request = std::nullopt)
    {
        // Only the time of day is taken here. The day set chooses the weekdays: in these tests {2}
        // falls on Monday 2026-06-01 and {1} on a Sunday, as the expected occurrence dates show.
        const QDateTime slot = at(QStringLiteral("2026-06-01 ") + time);
        // Now, before the 1 ms step, is what the loop below matches against createdAt.
        const QDateTime created = m_clock->now();
        // The third argument is now minus 3 × 86400 s. Any result other than added, such as a slot
        // refused by the spacing rule, aborts the whole test run.
        if (store.addRepeating(slot, days, created.addSecs(-3 * 86400), kind, request)
            != DailyAlmanacReminderAddResult::added)
            qFatal("reminder refused");
        // The lookup below matches on createdAt, so two reminders added one after another must not
        // share a timestamp.
        m_clock->advance(1ms); // distinct creation times
        // addRepeating returns only a result code, so the new reminder is found again by its
        // creation time.
        for (const auto &r : store.reminders()) {
            if (r.createdAt == created)
                return r;
        }
        // qFatal aborts the run, so this function never returns without a reminder.
        qFatal("reminder missing");
    }
    // Stored as an older version or another program wrote them, past the adding rules.
    // The store reads them on its worker; unless told not to, this waits until they are in.
    void storeReminders(DailyAlmanacReminderStore &store, const QList<DailyAlmanacReminder> &reminders,
                        bool waitForReading = true)
    {
        // Each reminder is serialised with toJson and written as it is, past addRepeating's
        // checks, which is how overlapping or profile-less reminders get in.
        QJsonArray array;
        for (const DailyAlmanacReminder &reminder : reminders)
            array.append(reminder.toJson());
        // Written under the store's key plus ".imei.8615", the device the stores were created for.
        m_preferences->setData(store.storageKey() + QStringLiteral(".imei.8615"), QJsonDocument(array).toJson());
        // Switching the device away and back makes the store read the list just written.
        store.selectDeviceIMEI(std::nullopt);
        store.selectDeviceIMEI(QStringLiteral("8615"));
        // firstPassWaitsForAListStillBeingRead passes false, so the store is still reading when
        // the scheduler starts.
        if (waitForReading)
            store.reminders();
    }
    // Moves the clock by the milliseconds from now to a wall-clock time of m_zone. For example,
    // 07:49:59 to 07:59:59 is an advance of 600000 ms.
    void advanceTo(const QString &time) { m_clock->advance(std::chrono::milliseconds(m_clock->now().msecsTo(at(time)))); }

private Q_SLOTS:
    // Rebuilds everything, so no test sees another's reminders, fetches or posts.
    void init()
    {
        // The last test's program quits (writing its preferences) before the file goes.
        m_scheduler.reset();
        m_almanac.reset();
        m_fortune.reset();
        m_preferences.reset();
        // With the file gone, the next Preferences starts empty.
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        m_posted.clear();
        m_postedAt.clear();
        m_zone = berlin;
        // Berlin midnight in June is 22:00 UTC the day before, since summer time is UTC+2. The
        // zone is reset first because at() reads m_zone.
        m_clock = std::make_unique<ManualClock>(at("2026-06-01 00:00"));
        restart();
    }
    // Dropping the scheduler ends its passes. Everything else is rebuilt by the next init.
    void cleanup() { m_scheduler.reset(); }

    void fetchesFromTenMinutesAheadAndDeliversAtTheMinute()
    {
        // The Monday 08:00 reminder, added while the clock is still at midnight.
        const DailyAlmanacReminder weekly = addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        const QDateTime eight = at("2026-06-01 08:00");
        // A one-off reminder at 10:00, added alongside the weekly one.
        QCOMPARE(m_almanac->addOnce(eight.addSecs(2 * 3600), at("2026-06-01 00:00"), PetReminderContentKind::dailyAlmanac,
                                     std::nullopt),
                 DailyAlmanacReminderAddResult::added);
        // 07:49:59 is 601 s before 08:00, one second before the fetch window opens.
        m_clock->setNow(at("2026-06-01 07:49:59"));
        m_scheduler->start();
        QCOMPARE(m_fetcher->calls.size(), 0);
        // 601 s ahead: not yet; exactly 600 s ahead: the pass planned for the window starts the fetch.
        advanceTo("2026-06-01 07:49:59");
        // 07:49:59.999 is 600.001 s before 08:00, still outside the window.
        m_clock->advance(999ms);
        QCOMPARE(m_fetcher->calls.size(), 0);
        // Exactly 600 s before 08:00: the fetch starts.
        m_clock->advance(1ms);
        QCOMPARE(m_fetcher->calls.size(), 1);
        // The prompt is the character's almanac prompt text in English, followed by the image
        // command.
        QCOMPARE(m_fetcher->calls[0]->prompt,
                 L10n::text(PetCharacter(PetCharacter::aldricVenn).plugin().dailyAlmanacReminderPromptKey(),
                            AppLanguage::english)
                     + QStringLiteral(" #GEN_IMG_CMD#"));
        QCOMPARE(m_fetcher->calls[0]->imageKind, ZavuriConversationImageKind::dailyAlmanac);
        // The picture may take until the occurrence, no longer.
        QCOMPARE(m_fetcher->calls[0]->imageDeadline, eight);

        // Answered at 07:50:30, well before the occurrence.
        m_clock->advance(30s);
        // The leading waiting phrase is dropped from the stored text, as the next check expects.
        m_fetcher->succeed(0, QStringLiteral("Thinking, please wait a moment. Quiet study today."));
        QCOMPARE(m_almanac->reminder(weekly.id)->payload->text, QStringLiteral("Quiet study today."));
        // Content is ready but held back until 08:00.
        QCOMPARE(m_scheduler->waitingDeliveryCount(), 1);
        advanceTo("2026-06-01 07:59:59");
        // One millisecond before 08:00 nothing has been posted yet.
        m_clock->advance(999ms);
        QVERIFY(m_posted.isEmpty());
        // Delivery lands exactly at the occurrence.
        m_clock->advance(1ms);
        QCOMPARE(m_posted.size(), 1);
        // The delivery center holds the same delivery that was posted.
        QCOMPARE(m_deliveries->queue().deliveries.size(), 1);
        const DailyAlmanacReminderDelivery delivered = m_deliveries->current().value();
        QCOMPARE(delivered.reminderID, weekly.id);
        QCOMPARE(delivered.occurrenceDate, eight);
        QCOMPARE(delivered.text, QStringLiteral("Quiet study today."));
        // This delivered mark is what keeps later passes and a restart from delivering the
        // occurrence again.
        QCOMPARE(m_almanac->reminder(weekly.id)->lastDeliveredOccurrenceDate, eight);

        // Passes during the rest of the window deliver nothing more.
        advanceTo("2026-06-01 08:09:00");
        QCOMPARE(m_posted.size(), 1);

        // The once reminder at 10:00 goes the same way.
        advanceTo("2026-06-01 09:50:00");
        // 09:50 opens the window for 10:00, so the once reminder's fetch is call 1.
        QCOMPARE(m_fetcher->calls.size(), 2);
        // Answered without text, so the fetcher's default answer is used.
        m_fetcher->succeed(1);
        advanceTo("2026-06-01 10:00:00");
        QCOMPARE(m_posted.size(), 2);

        // A restart inside the window finds the marks and stays quiet.
        m_clock->advance(5s);
        restart();
        m_scheduler->start();
        advanceTo("2026-06-01 10:09:00");
        // Zero calls on the new fetcher: neither occurrence is fetched again after the restart.
        QCOMPARE(m_fetcher->calls.size(), 0);
        QCOMPARE(m_posted.size(), 2);
        // The new delivery center starts empty and receives nothing.
        QVERIFY(m_deliveries->queue().isEmpty());
    }

    void restartBeforeDeliveryDeliversOnce()
    {
        const DailyAlmanacReminder weekly = addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        // 07:52 is already inside the 600 s window, so start fetches at once.
        m_clock->setNow(at("2026-06-01 07:52"));
        m_scheduler->start();
        // The payload is stored before the quit while the delivery still waits for 08:00.
        m_fetcher->succeed(0);
        // Quit and start again while the delivery waits: the stored payload is delivered once at 08:00.
        restart();
        m_scheduler->start();
        // The stored payload for this occurrence is reused, so no new fetch.
        QCOMPARE(m_fetcher->calls.size(), 0);
        advanceTo("2026-06-01 08:10");
        // Exactly one post, even though both schedulers saw the occurrence.
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_posted.first().reminderID, weekly.id);
    }

    void failedFetchIsRetriedAfterAMinute()
    {
        addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        // 590 s before 08:00, so start fetches immediately.
        m_clock->setNow(at("2026-06-01 07:50:10"));
        m_scheduler->start();
        QCOMPARE(m_fetcher->calls.size(), 1);
        m_fetcher->fail(0);
        // Passes every 15 s: the first at or after 07:51:10 starts the next attempt.
        advanceTo("2026-06-01 07:51:09");
        QCOMPARE(m_fetcher->calls.size(), 1);
        // From 07:51:09 to 07:51:25 the clock passes 07:51:10, 60 s after the failure.
        advanceTo("2026-06-01 07:51:25");
        QCOMPARE(m_fetcher->calls.size(), 2);
        m_fetcher->succeed(1);
        // The retried content is delivered on time.
        advanceTo("2026-06-01 08:00");
        QCOMPARE(m_posted.size(), 1);
    }

    void occurrenceAcrossMidnightIsDeliveredAtOnce()
    {
        // Monday 23:55, delivered after midnight in this test.
        const DailyAlmanacReminder late = addWeekly(*m_almanac, QStringLiteral("23:55"), {2});
        const QDateTime occurrence = at("2026-06-01 23:55");
        // Stored ahead, as if fetched before the occurrence.
        m_almanac->savePayload(QStringLiteral("late"), AppLanguage::english, std::nullopt, {}, late.id, occurrence);
        // Tuesday 00:03 is 480 s after the occurrence, inside the 600 s delivery window.
        m_clock->setNow(at("2026-06-02 00:03"));
        m_scheduler->start();
        // Delivered by start itself, with no advance; the stored payload means no fetch.
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_posted.first().occurrenceDate, occurrence);
        QCOMPARE(m_fetcher->calls.size(), 0);
    }

    // Around midnight next to a daylight-saving change the neighbouring calendar
    // day is 23 or 25 hours away: a Sunday 00:05 fetched from Saturday 23:55, a
    // Sunday 23:55 still delivered on Monday at 00:03.
    void aroundMidnightOfAChangeNight_data()
    {
        // Seven Sundays times two modes make 14 rows.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("sunday");
        QTest::addColumn<bool>("fetchAhead");
        const QList<std::pair<const char *, QList<const char *>>> changes{
            {"America/New_York", {"2026-03-08", "2026-11-01"}},
            {"Europe/Berlin", {"2026-03-22", "2026-03-29", "2026-10-25"}},
            {"Australia/Lord_Howe", {"2026-04-05", "2026-10-04"}}};
        for (const auto &[zone, sundays] : changes) {
            for (const char *sunday : sundays) {
                for (const bool fetchAhead : {true, false}) {
                    QTest::addRow("%s %s %s", zone, sunday, fetchAhead ? "fetch ahead" : "deliver after")
                        << QByteArray(zone) << QString::fromLatin1(sunday) << fetchAhead;
                }
            }
        }
    }
    // Started while a store still reads its list, the first pass waits for
    // the list instead of the program's main thread waiting for it.
    void firstPassWaitsForAListStillBeingRead()
    {
        // The first argument is minutes after midnight, so 5 means a Sunday at 00:05. Saturday
        // 2026-06-13 at 23:56 is 9 minutes before it.
        const DailyAlmanacReminder sundays = weeklyReminder(5, {1});
        m_clock->setNow(at(QStringLiteral("2026-06-13 23:56")));
        storeReminders(*m_almanac, {sundays}, false);
        m_scheduler->start();
        // Start returned while the store still reads, and the first pass has not run.
        QVERIFY(m_almanac->isLoading());
        QCOMPARE(m_fetcher->calls.size(), 0);
        // QTRY_COMPARE spins the event loop until the read ends and the pass starts the fetch.
        QTRY_COMPARE(m_fetcher->calls.size(), 1);
        QVERIFY(!m_almanac->isLoading());
    }

    void aroundMidnightOfAChangeNight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, sunday);
        QFETCH(bool, fetchAhead);
        // Set before restart, because makeStore builds each store's calendar from m_zone.
        m_zone = QTimeZone(zone);
        restart();
        const QDate day = QDate::fromString(sunday, Qt::ISODate);
        // Builds a "YYYY-MM-DD HH:MM" text days away from the Sunday; local(-1, "23:56") is the
        // Saturday before.
        const auto local = [&](int days, const char *time) {
            return day.addDays(days).toString(Qt::ISODate) + QLatin1Char(' ') + QLatin1String(time);
        };
        const QString occurrence = fetchAhead ? local(0, "00:05") : local(0, "23:55");
        // 5 is 00:05; 23 * 60 + 55 = 1435 is 23:55.
        const DailyAlmanacReminder sundays = weeklyReminder(fetchAhead ? 5 : 23 * 60 + 55, {1});
        storeReminders(*m_almanac, {sundays});
        if (!fetchAhead) {
            // In the deliver-after case the payload is already there, so start should only
            // deliver.
            m_almanac->savePayload(QStringLiteral("Sunday evening."), AppLanguage::english, std::nullopt, {}, sundays.id,
                                   at(occurrence));
        }
        // Either 9 local minutes before the Sunday 00:05 or 8 local minutes after the Sunday
        // 23:55. On a change night these span a different real length.
        m_clock->setNow(at(fetchAhead ? local(-1, "23:56") : local(1, "00:03")));
        m_scheduler->start();
        if (fetchAhead) {
            QCOMPARE(m_fetcher->calls.size(), 1);
            m_fetcher->succeed(0);
            // The payload belongs to the Sunday occurrence, not to a Saturday one.
            QCOMPARE(m_almanac->reminder(sundays.id)->payload->occurrenceDate, at(occurrence));
            advanceTo(occurrence);
        }
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_posted.first().occurrenceDate, at(occurrence));
    }

    // A time the change skips comes at the change; a time it repeats comes once, the first time.
    void changeNightDeliversOnce_data()
    {
        // deliveredUtc is the moment the single delivery is expected.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("sunday");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("deliveredUtc");
        QTest::newRow("New York skipped") << QByteArray("America/New_York") << "2026-03-08" << "02:30" << "2026-03-08 07:00";
        QTest::newRow("New York repeated") << QByteArray("America/New_York") << "2026-11-01" << "01:30" << "2026-11-01 05:30";
        // Berlin jumps from 02:00 CET, which is 01:00 UTC, so 02:30 comes at the jump.
        QTest::newRow("Berlin skipped") << QByteArray("Europe/Berlin") << "2026-03-29" << "02:30" << "2026-03-29 01:00";
        // The first 02:30 is still summer time (UTC+2), so it is 00:30 UTC; the repeat an hour
        // later delivers nothing.
        QTest::newRow("Berlin repeated") << QByteArray("Europe/Berlin") << "2026-10-25" << "02:30" << "2026-10-25 00:30";
        QTest::newRow("Lord Howe skipped") << QByteArray("Australia/Lord_Howe") << "2026-10-04" << "02:15" << "2026-10-03 15:30";
        QTest::newRow("Lord Howe repeated") << QByteArray("Australia/Lord_Howe") << "2026-04-05" << "01:45" << "2026-04-04 14:45";
    }
    void changeNightDeliversOnce()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, sunday);
        QFETCH(QString, time);
        QFETCH(QString, deliveredUtc);
        m_zone = QTimeZone(zone);
        restart();
        // For example, "02:30" becomes 2 * 60 + 30 = 150 minutes.
        const QTime clock = QTime::fromString(time, QStringLiteral("HH:mm"));
        storeReminders(*m_almanac, {weeklyReminder(clock.hour() * 60 + clock.minute(), {1})});
        // Scheduler starts at local midnight of the change Sunday.
        m_clock->setNow(at(sunday + QStringLiteral(" 00:00")));
        m_scheduler->start();
        // The whole night in the scheduler's 15-second steps, every fetch answered at once.
        for (int step = 0; step < 6 * 240; ++step) {
            m_clock->advance(15s);
            // Answers every call not yet answered, by its index, right after the step that started
            // it.
            for (qsizetype i = 0; i < m_fetcher->calls.size(); ++i) {
                if (!m_fetcher->calls[i]->answered)
                    m_fetcher->succeed(int(i));
            }
        }
        // One fetch and one delivery, even when the wall-clock time occurs twice.
        QCOMPARE(m_fetcher->calls.size(), 1);
        QCOMPARE(m_posted.size(), 1);
        // Posted at the expected instant, and labelled with it as the occurrence.
        QCOMPARE(m_postedAt.first(), utcTime(deliveredUtc));
        QCOMPARE(m_posted.first().occurrenceDate, utcTime(deliveredUtc));
    }

    void yesterdaysPayloadDoesNotCount()
    {
        // Due every weekday, including Monday 2026-06-01.
        const DailyAlmanacReminder daily = addWeekly(*m_almanac, QStringLiteral("08:00"), DailyAlmanacReminder::allWeekdays());
        // The payload is for Sunday's 08:00, the day before.
        m_almanac->savePayload(QStringLiteral("old"), AppLanguage::english, std::nullopt, {}, daily.id,
                               at("2026-05-31 08:00"));
        m_clock->setNow(at("2026-06-01 07:55"));
        m_scheduler->start();
        // The old payload does not match today's occurrence, so a fetch starts and nothing is
        // posted.
        QCOMPARE(m_fetcher->calls.size(), 1);
        QVERIFY(m_posted.isEmpty());
    }

    void overlappingRemindersOfOneStore()
    {
        const DailyAlmanacReminder early = addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        // 08:15 conflicts with 08:00 by the spacing rule, so it can only come from storage.
        storeReminders(*m_almanac, {early, weeklyReminder(8 * 60 + 15, {2}, early.createdAt.addSecs(60))});
        // A fortune reminder five minutes later lives in the other store and acts too.
        const ReminderFortuneProfile request{
            QJsonObject{{QStringLiteral("customTopics"), QJsonArray{QStringLiteral("garden")}}}};
        // The profile is passed as the request; its first topic feeds the prompt.
        addWeekly(*m_fortune, QStringLiteral("08:05"), {2}, PetReminderContentKind::dailyFortune, request);

        m_clock->setNow(at("2026-06-01 07:40"));
        m_scheduler->start();
        advanceTo("2026-06-01 08:06");
        // The 08:15 reminder fetches nothing: it overlaps the earlier-made 08:00 one in the same
        // store.
        QCOMPARE(m_fetcher->calls.size(), 2);
        QCOMPARE(m_fetcher->calls[0]->imageKind, ZavuriConversationImageKind::dailyAlmanac);
        QCOMPARE(m_fetcher->calls[1]->imageKind, ZavuriConversationImageKind::dailyPersonalFortune);
        // Prompt from the environment's builder, with the image command added.
        QCOMPARE(m_fetcher->calls[1]->prompt, QStringLiteral("Read my fortune: garden #GEN_IMG_CMD#"));
        m_fetcher->succeed(0);
        m_fetcher->succeed(1);
        advanceTo("2026-06-01 08:30");
        // Two posts, one per store; the losing 08:15 reminder adds none.
        QCOMPARE(m_posted.size(), 2);
        QCOMPARE(m_posted[0].reminderID, early.id);
        QCOMPARE(m_posted[1].contentKind, PetReminderContentKind::dailyFortune);
    }

    // Of two reminders made at the same moment the one whose identifier text sorts first acts.
    void overlapTieGoesToTheFirstIdentifier_data()
    {
        QTest::addColumn<bool>("laterSortsFirst");
        QTest::newRow("08:15 sorts first") << true;
        QTest::newRow("08:00 sorts first") << false;
    }
    void overlapTieGoesToTheFirstIdentifier()
    {
        QFETCH(bool, laterSortsFirst);
        // Both reminders share a creation time, so only the identifiers decide.
        const QDateTime made = at("2026-05-20 09:00");
        DailyAlmanacReminder early = weeklyReminder(8 * 60, {2}, made);
        DailyAlmanacReminder later = weeklyReminder(8 * 60 + 15, {2}, made);
        // The text of low starts with "0A", before high's "B0", so low sorts first.
        const QUuid low(QStringLiteral("{0A000000-0000-4000-8000-000000000000}"));
        const QUuid high(QStringLiteral("{B0000000-0000-4000-8000-000000000000}"));
        early.id = laterSortsFirst ? high : low;
        later.id = laterSortsFirst ? low : high;
        storeReminders(*m_almanac, {early, later});
        m_clock->setNow(at("2026-06-01 07:40"));
        m_scheduler->start();
        advanceTo("2026-06-01 08:06");
        QCOMPARE(m_fetcher->calls.size(), 1);
        m_fetcher->succeed(0);
        advanceTo("2026-06-01 08:40");
        QCOMPARE(m_posted.size(), 1);
        // The reminder given low acts in both rows, whichever time it has.
        QCOMPARE(m_posted.first().reminderID, low);
        // Its occurrence date shows which of the two times won.
        QCOMPARE(m_posted.first().occurrenceDate, at(laterSortsFirst ? "2026-06-01 08:15" : "2026-06-01 08:00"));
    }

    // Content that arrives more than 600 s after its occurrence is kept but never shown.
    void lateContentIsNotShown_data()
    {
        QTest::addColumn<QString>("answered");
        QTest::addColumn<bool>("shown");
        // 600 s after 08:00 is the last moment content is still shown.
        QTest::newRow("600 s after") << "2026-06-01 08:10:00" << true;
        QTest::newRow("601 s after") << "2026-06-01 08:10:01" << false;
    }
    void lateContentIsNotShown()
    {
        QFETCH(QString, answered);
        QFETCH(bool, shown);
        const DailyAlmanacReminder weekly = addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        m_clock->setNow(at("2026-06-01 07:55"));
        m_scheduler->start();
        QCOMPARE(m_fetcher->calls.size(), 1);
        // The fetch stays open until this moment.
        advanceTo(answered);
        m_fetcher->succeed(0);
        // Even late content is stored as the payload.
        QVERIFY(m_almanac->reminder(weekly.id)->payload);
        advanceTo("2026-06-01 09:00");
        QCOMPARE(m_posted.size(), shown ? 1 : 0);
        // A late answer is not fetched again.
        QCOMPARE(m_fetcher->calls.size(), 1);
    }

    void fortuneReminderWithoutProfileIsNeverFetched()
    {
        DailyAlmanacReminder orphan = weeklyReminder(8 * 60, {2}, at("2026-06-01 00:00"));
        // Only the kind changes, so the reminder enters the fortune store past the adding rules.
        orphan.contentKind = PetReminderContentKind::dailyFortune;
        storeReminders(*m_fortune, {orphan});
        m_clock->setNow(at("2026-06-01 07:45"));
        m_scheduler->start();
        advanceTo("2026-06-01 08:20");
        // Nothing is fetched across the whole window.
        QCOMPARE(m_fetcher->calls.size(), 0);
    }

    void stopCancelsDeliveryAtOnceAndFetchesAfterTheFetcher()
    {
        addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        // A second reminder at 10:00, whose fetch will still be running when stop is called.
        addWeekly(*m_almanac, QStringLiteral("10:00"), {2});
        m_clock->setNow(at("2026-06-01 07:55"));
        m_scheduler->start();
        // The 08:00 content is ready before its occurrence.
        m_fetcher->succeed(0);
        // 09:52 is inside the 10:00 window, so its fetch runs unanswered.
        advanceTo("2026-06-01 09:52");
        QCOMPARE(m_scheduler->runningFetchCount(), 1);
        QCOMPARE(m_posted.size(), 1);

        m_scheduler->stop();
        // Stop cancels the running fetch once, while it is still running.
        QCOMPARE(m_fetcher->cancels, 1);
        QCOMPARE(m_fetcher->cancelledWhileRunning, 1);
        // A zero wait runs queued events, after which the cancelled fetch has ended.
        QTest::qWait(0);
        QCOMPARE(m_fetcher->running(), 0);
        QCOMPARE(m_scheduler->runningFetchCount(), 0);
        advanceTo("2026-06-01 10:05");
        // The 10:00 occurrence is not delivered after stop.
        QCOMPARE(m_posted.size(), 1);
        // Stop leaves no timer on the clock.
        QCOMPARE(m_clock->activeTimerCount(), 0);
    }

    // A change of account stops and starts the scheduler while a fetch runs:
    // the cancelled fetch ends quietly and leaves the new one's entry alone.
    void restartWhileFetchingKeepsTheNewFetch()
    {
        addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        m_clock->setNow(at("2026-06-01 07:55"));
        m_scheduler->start();
        QCOMPARE(m_fetcher->calls.size(), 1);
        m_scheduler->stop();
        m_scheduler->start();
        // The new start fetches the same occurrence again as call 1.
        QCOMPARE(m_fetcher->calls.size(), 2);
        QTest::qWait(0);
        // The cancelled first call has ended by the time the event loop has run.
        QVERIFY(m_fetcher->calls[0]->ended);
        // Its end did not remove the new fetch's entry.
        QCOMPARE(m_scheduler->runningFetchCount(), 1);
        m_fetcher->succeed(1);
        // The answer clears the running count.
        QCOMPARE(m_scheduler->runningFetchCount(), 0);
        advanceTo("2026-06-01 08:00");
        QCOMPARE(m_posted.size(), 1);
    }

    // The machine slept through the occurrence with the content ready: one delivery on wake.
    void sleptThroughTheOccurrence()
    {
        addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        m_clock->setNow(at("2026-06-01 07:55"));
        m_scheduler->start();
        // Content is ready before the sleep.
        m_fetcher->succeed(0);
        // The wall clock jumps; the monotonic timers only run again after the wake.
        m_clock->setNow(at("2026-06-01 09:30"));
        // One 60 s step after waking runs the passes: a single delivery, although 08:00 passed 90
        // minutes ago.
        m_clock->advance(60s);
        QCOMPARE(m_posted.size(), 1);
        advanceTo("2026-06-01 11:00");
        // No repeat later.
        QCOMPARE(m_posted.size(), 1);
    }

    // Nothing due: the program wakes at most once a minute, and exactly when a window opens.
    void idleWakeUps()
    {
        // The only occurrence inside this span is Monday at 20:00; the Tuesday fortune reminder
        // falls outside it.
        addWeekly(*m_almanac, QStringLiteral("20:00"), {2});
        addWeekly(*m_fortune, QStringLiteral("21:00"), {3}, PetReminderContentKind::dailyFortune, ReminderFortuneProfile());
        m_clock->setNow(at("2026-06-01 09:00"));
        m_scheduler->start();
        int passes = 0;
        QDateTime previous = m_clock->now();
        qint64 shortestGapMs = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 24 * 60; ++i) {
            // Jumps straight to each planned pass instead of stepping through idle time.
            const QDateTime planned = m_scheduler->nextPassDate();
            m_clock->advance(std::chrono::milliseconds(m_clock->now().msecsTo(planned)));
            shortestGapMs = std::min(shortestGapMs, previous.msecsTo(m_clock->now()));
            previous = m_clock->now();
            ++passes;
            // 19:50 is 600 s before 20:00, where the window opens.
            if (m_clock->now() >= at("2026-06-01 19:50"))
                break;
        }
        QVERIFY2(shortestGapMs >= 60'000, qPrintable(QString::number(shortestGapMs)));
        // Landing exactly on 19:50 shows that the window's opening was itself a planned pass.
        QCOMPARE(m_clock->now(), at("2026-06-01 19:50"));
        QCOMPARE(m_fetcher->calls.size(), 1);
        // From 09:00 to 19:50 is 650 minutes, so one pass a minute stays within 660.
        QVERIFY(passes <= 11 * 60);
    }
};

// No GUI is needed; the event loop is still there for qWait and QTRY_COMPARE.
QTEST_GUILESS_MAIN(TestReminderScheduler)
#include "tst_reminder_scheduler.moc"
