// The scheduler's timing with a manual clock and a fetcher answered by the test.
#include "FakeReminderFetcher.h"
#include "ReminderTestSupport.h"
#include "kit/AppNotificationNames.h"
#include "l10n/L10n.h"
#include "characters/PetCharacterPlugin.h"
#include "foundation/AppNotificationCenter.h"
#include "foundation/ManualClock.h"
#include "foundation/Preferences.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderScheduler.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;

namespace {
const QTimeZone zone("Europe/Berlin");
// Monday 2026-06-01.
const QDateTime monday = localTime(zone, "2026-06-01 00:00");
} // namespace

class TestReminderScheduler : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<DailyAlmanacReminderStore> m_almanac;
    std::unique_ptr<DailyAlmanacReminderStore> m_fortune;
    std::shared_ptr<FakeReminderFetcher> m_fetcher;
    std::unique_ptr<AppNotificationCenter> m_notifications;
    std::unique_ptr<DailyAlmanacReminderDeliveryCenter> m_deliveries;
    std::unique_ptr<DailyAlmanacReminderScheduler> m_scheduler;
    QList<DailyAlmanacReminderDelivery> m_posted;

    std::unique_ptr<DailyAlmanacReminderStore> makeStore(const char *key)
    {
        return std::make_unique<DailyAlmanacReminderStore>(
            *m_preferences,
            DailyAlmanacReminderStore::Options{QString::fromLatin1(key), {}, m_dir.filePath(QStringLiteral("images")),
                                               QStringLiteral("8615"), ReminderCalendar(zone)},
            *m_clock);
    }
    // A restart of the program: stores, fetcher and scheduler made afresh from the stored preferences.
    void restart()
    {
        m_scheduler.reset();
        // Quitting writes the preferences before the next start reads them.
        m_almanac.reset();
        m_fortune.reset();
        m_preferences.reset();
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("preferences.json")));
        m_almanac = makeStore(DailyAlmanacReminderStore::almanacStorageKey);
        m_fortune = makeStore(DailyAlmanacReminderStore::fortuneStorageKey);
        m_fetcher = std::make_shared<FakeReminderFetcher>();
        m_deliveries = std::make_unique<DailyAlmanacReminderDeliveryCenter>();
        m_notifications = std::make_unique<AppNotificationCenter>();
        m_notifications->addObserver(QString::fromLatin1(AppNotificationNames::quorrilDailyAlmanacReminderDue),
                                     m_notifications.get(), [this](const AppNotification &note) {
                                         m_posted.append(note.object.value<DailyAlmanacReminderDelivery>());
                                     });
        m_scheduler = std::make_unique<DailyAlmanacReminderScheduler>(
            *m_almanac, m_fortune.get(), m_fetcher,
            DailyAlmanacReminderScheduler::Environment{m_notifications.get(), m_deliveries.get(),
                                                       [] { return AppLanguage(AppLanguage::english); },
                                                       [] { return PetCharacter(PetCharacter::aldricVenn); },
                                                       [](const ReminderFortuneProfile &profile, AppLanguage) {
                                                           return std::optional(
                                                               QStringLiteral("Read my fortune: ")
                                                               + profile.json.value("customTopics").toArray().first().toString());
                                                       }},
            *m_clock);
    }
    // Adds a weekly reminder made an hour before `now`.
    DailyAlmanacReminder addWeekly(DailyAlmanacReminderStore &store, const QString &time, QSet<int> days,
                                   PetReminderContentKind kind = PetReminderContentKind::dailyAlmanac,
                                   std::optional<ReminderFortuneProfile> request = std::nullopt)
    {
        const QDateTime at = localTime(zone, QStringLiteral("2026-06-01 ") + time);
        const QDateTime created = m_clock->now();
        if (store.addRepeating(at, days, created.addSecs(-3 * 86400), kind, request)
            != DailyAlmanacReminderAddResult::added)
            qFatal("reminder refused");
        m_clock->advance(1ms); // distinct creation times
        for (const auto &r : store.reminders()) {
            if (r.createdAt == created)
                return r;
        }
        qFatal("reminder missing");
    }
    void advanceTo(const QString &time) { m_clock->advance(std::chrono::milliseconds(m_clock->now().msecsTo(localTime(zone, time)))); }

private Q_SLOTS:
    void init()
    {
        // The last test's program quits (writing its preferences) before the file goes.
        m_scheduler.reset();
        m_almanac.reset();
        m_fortune.reset();
        m_preferences.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        m_posted.clear();
        m_clock = std::make_unique<ManualClock>(monday);
        restart();
    }
    void cleanup() { m_scheduler.reset(); }

    void fetchesFromTenMinutesAheadAndDeliversAtTheMinute()
    {
        const DailyAlmanacReminder weekly = addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        const QDateTime eight = localTime(zone, "2026-06-01 08:00");
        QCOMPARE(m_almanac->addOnce(eight.addSecs(2 * 3600), monday, PetReminderContentKind::dailyAlmanac, std::nullopt),
                 DailyAlmanacReminderAddResult::added);
        m_clock->setNow(localTime(zone, "2026-06-01 07:49:59"));
        m_scheduler->start();
        QCOMPARE(m_fetcher->calls.size(), 0);
        // 601 s ahead: not yet; exactly 600 s ahead: the pass planned for the window starts the fetch.
        advanceTo("2026-06-01 07:49:59");
        m_clock->advance(999ms);
        QCOMPARE(m_fetcher->calls.size(), 0);
        m_clock->advance(1ms);
        QCOMPARE(m_fetcher->calls.size(), 1);
        QCOMPARE(m_fetcher->calls[0]->prompt,
                 L10n::text(PetCharacter(PetCharacter::aldricVenn).plugin().dailyAlmanacReminderPromptKey(),
                            AppLanguage::english)
                     + QStringLiteral(" #GEN_IMG_CMD#"));
        QCOMPARE(m_fetcher->calls[0]->imageKind, ZavuriConversationImageKind::dailyAlmanac);

        m_clock->advance(30s);
        m_fetcher->succeed(0, QStringLiteral("Thinking, please wait a moment. Quiet study today."));
        QCOMPARE(m_almanac->reminder(weekly.id)->payload->text, QStringLiteral("Quiet study today."));
        QCOMPARE(m_scheduler->waitingDeliveryCount(), 1);
        advanceTo("2026-06-01 07:59:59");
        m_clock->advance(999ms);
        QVERIFY(m_posted.isEmpty());
        m_clock->advance(1ms);
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_deliveries->queue().deliveries.size(), 1);
        const DailyAlmanacReminderDelivery delivered = m_deliveries->current().value();
        QCOMPARE(delivered.reminderID, weekly.id);
        QCOMPARE(delivered.occurrenceDate, eight);
        QCOMPARE(delivered.text, QStringLiteral("Quiet study today."));
        QCOMPARE(m_almanac->reminder(weekly.id)->lastDeliveredOccurrenceDate, eight);

        // Passes during the rest of the window deliver nothing more.
        advanceTo("2026-06-01 08:09:00");
        QCOMPARE(m_posted.size(), 1);

        // The once reminder at 10:00 goes the same way.
        advanceTo("2026-06-01 09:50:00");
        QCOMPARE(m_fetcher->calls.size(), 2);
        m_fetcher->succeed(1);
        advanceTo("2026-06-01 10:00:00");
        QCOMPARE(m_posted.size(), 2);

        // A restart inside the window finds the marks and stays quiet.
        m_clock->advance(5s);
        restart();
        m_scheduler->start();
        advanceTo("2026-06-01 10:09:00");
        QCOMPARE(m_fetcher->calls.size(), 0);
        QCOMPARE(m_posted.size(), 2);
        QVERIFY(m_deliveries->queue().isEmpty());
    }

    void restartBeforeDeliveryDeliversOnce()
    {
        const DailyAlmanacReminder weekly = addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        m_clock->setNow(localTime(zone, "2026-06-01 07:52"));
        m_scheduler->start();
        m_fetcher->succeed(0);
        // Quit and start again while the delivery waits: the stored payload is delivered once at 08:00.
        restart();
        m_scheduler->start();
        QCOMPARE(m_fetcher->calls.size(), 0);
        advanceTo("2026-06-01 08:10");
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_posted.first().reminderID, weekly.id);
    }

    void failedFetchIsRetriedAfterAMinute()
    {
        addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        m_clock->setNow(localTime(zone, "2026-06-01 07:50:10"));
        m_scheduler->start();
        QCOMPARE(m_fetcher->calls.size(), 1);
        m_fetcher->fail(0);
        // Passes every 15 s: the first at or after 07:51:10 starts the next attempt.
        advanceTo("2026-06-01 07:51:09");
        QCOMPARE(m_fetcher->calls.size(), 1);
        advanceTo("2026-06-01 07:51:25");
        QCOMPARE(m_fetcher->calls.size(), 2);
        m_fetcher->succeed(1);
        advanceTo("2026-06-01 08:00");
        QCOMPARE(m_posted.size(), 1);
    }

    void occurrenceAcrossMidnightIsDeliveredAtOnce()
    {
        const DailyAlmanacReminder late = addWeekly(*m_almanac, QStringLiteral("23:55"), {2});
        const QDateTime occurrence = localTime(zone, "2026-06-01 23:55");
        m_almanac->savePayload(QStringLiteral("late"), AppLanguage::english, std::nullopt, {}, late.id, occurrence);
        m_clock->setNow(localTime(zone, "2026-06-02 00:03"));
        m_scheduler->start();
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_posted.first().occurrenceDate, occurrence);
        QCOMPARE(m_fetcher->calls.size(), 0);
    }

    void yesterdaysPayloadDoesNotCount()
    {
        const DailyAlmanacReminder daily = addWeekly(*m_almanac, QStringLiteral("08:00"), DailyAlmanacReminder::allWeekdays());
        m_almanac->savePayload(QStringLiteral("old"), AppLanguage::english, std::nullopt, {}, daily.id,
                               localTime(zone, "2026-05-31 08:00"));
        m_clock->setNow(localTime(zone, "2026-06-01 07:55"));
        m_scheduler->start();
        QCOMPARE(m_fetcher->calls.size(), 1);
        QVERIFY(m_posted.isEmpty());
    }

    void overlappingRemindersOfOneStore()
    {
        const DailyAlmanacReminder early = addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        // 08:15 conflicts with 08:00 by the spacing rule, so it can only come from storage.
        DailyAlmanacReminder later = weeklyReminder(8 * 60 + 15, {2}, early.createdAt.addSecs(60));
        QJsonArray array{early.toJson(), later.toJson()};
        m_preferences->setData(QStringLiteral("quorril.dailyAlmanacReminders.imei.8615"), QJsonDocument(array).toJson());
        m_almanac->selectDeviceIMEI(std::nullopt);
        m_almanac->selectDeviceIMEI(QStringLiteral("8615"));
        // A fortune reminder five minutes later lives in the other store and acts too.
        const ReminderFortuneProfile request{
            QJsonObject{{QStringLiteral("customTopics"), QJsonArray{QStringLiteral("garden")}}}};
        addWeekly(*m_fortune, QStringLiteral("08:05"), {2}, PetReminderContentKind::dailyFortune, request);

        m_clock->setNow(localTime(zone, "2026-06-01 07:40"));
        m_scheduler->start();
        advanceTo("2026-06-01 08:06");
        QCOMPARE(m_fetcher->calls.size(), 2);
        QCOMPARE(m_fetcher->calls[0]->imageKind, ZavuriConversationImageKind::dailyAlmanac);
        QCOMPARE(m_fetcher->calls[1]->imageKind, ZavuriConversationImageKind::dailyPersonalFortune);
        QCOMPARE(m_fetcher->calls[1]->prompt, QStringLiteral("Read my fortune: garden #GEN_IMG_CMD#"));
        m_fetcher->succeed(0);
        m_fetcher->succeed(1);
        advanceTo("2026-06-01 08:30");
        QCOMPARE(m_posted.size(), 2);
        QCOMPARE(m_posted[0].reminderID, early.id);
        QCOMPARE(m_posted[1].contentKind, PetReminderContentKind::dailyFortune);
    }

    void fortuneReminderWithoutProfileIsNeverFetched()
    {
        DailyAlmanacReminder orphan = weeklyReminder(8 * 60, {2}, monday);
        orphan.contentKind = PetReminderContentKind::dailyFortune;
        m_preferences->setData(QStringLiteral("quorril.dailyFortuneReminders.imei.8615"),
                               QJsonDocument(QJsonArray{orphan.toJson()}).toJson());
        m_fortune->selectDeviceIMEI(std::nullopt);
        m_fortune->selectDeviceIMEI(QStringLiteral("8615"));
        m_clock->setNow(localTime(zone, "2026-06-01 07:45"));
        m_scheduler->start();
        advanceTo("2026-06-01 08:20");
        QCOMPARE(m_fetcher->calls.size(), 0);
    }

    void stopCancelsDeliveryAtOnceAndFetchesAfterTheFetcher()
    {
        addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        addWeekly(*m_almanac, QStringLiteral("10:00"), {2});
        m_clock->setNow(localTime(zone, "2026-06-01 07:55"));
        m_scheduler->start();
        m_fetcher->succeed(0);
        advanceTo("2026-06-01 09:52");
        QCOMPARE(m_scheduler->runningFetchCount(), 1);
        QCOMPARE(m_posted.size(), 1);

        m_scheduler->stop();
        QCOMPARE(m_fetcher->cancels, 1);
        QCOMPARE(m_fetcher->cancelledWhileRunning, 1);
        QTest::qWait(0);
        QCOMPARE(m_fetcher->running(), 0);
        QCOMPARE(m_scheduler->runningFetchCount(), 0);
        advanceTo("2026-06-01 10:05");
        QCOMPARE(m_posted.size(), 1);
        QCOMPARE(m_clock->activeTimerCount(), 0);
    }

    // The machine slept through the occurrence with the content ready: one delivery on wake.
    void sleptThroughTheOccurrence()
    {
        addWeekly(*m_almanac, QStringLiteral("08:00"), {2});
        m_clock->setNow(localTime(zone, "2026-06-01 07:55"));
        m_scheduler->start();
        m_fetcher->succeed(0);
        // The wall clock jumps; the monotonic timers only run again after the wake.
        m_clock->setNow(localTime(zone, "2026-06-01 09:30"));
        m_clock->advance(60s);
        QCOMPARE(m_posted.size(), 1);
        advanceTo("2026-06-01 11:00");
        QCOMPARE(m_posted.size(), 1);
    }

    // Nothing due: the program wakes at most once a minute, and exactly when a window opens.
    void idleWakeUps()
    {
        addWeekly(*m_almanac, QStringLiteral("20:00"), {2});
        addWeekly(*m_fortune, QStringLiteral("21:00"), {3}, PetReminderContentKind::dailyFortune, ReminderFortuneProfile());
        m_clock->setNow(localTime(zone, "2026-06-01 09:00"));
        m_scheduler->start();
        int passes = 0;
        QDateTime previous = m_clock->now();
        qint64 shortestGapMs = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 24 * 60; ++i) {
            const QDateTime planned = m_scheduler->nextPassDate();
            m_clock->advance(std::chrono::milliseconds(m_clock->now().msecsTo(planned)));
            shortestGapMs = std::min(shortestGapMs, previous.msecsTo(m_clock->now()));
            previous = m_clock->now();
            ++passes;
            if (m_clock->now() >= localTime(zone, "2026-06-01 19:50"))
                break;
        }
        QVERIFY2(shortestGapMs >= 60'000, qPrintable(QString::number(shortestGapMs)));
        QCOMPARE(m_clock->now(), localTime(zone, "2026-06-01 19:50"));
        QCOMPARE(m_fetcher->calls.size(), 1);
        QVERIFY(passes <= 11 * 60);
    }
};

QTEST_GUILESS_MAIN(TestReminderScheduler)
#include "tst_reminder_scheduler.moc"
