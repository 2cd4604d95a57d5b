// The reminder editor's state: add paths, messages, rows and their texts.
#include "ReminderTestSupport.h"
#include "common/NotificationNames.h"
#include "foundation/NotificationCenter.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderViewModel.h"
#include "reminders/ReminderEditorTexts.h"

#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using Result = DailyAlmanacReminderAddResult;

namespace {
// Every local time in these tests is read in this zone.
const QTimeZone zone("Asia/Shanghai");
} // namespace

class TestReminderEditor : public QObject {
    Q_OBJECT

    std::unique_ptr<Preferences> m_preferences;
    // Every fixture below is rebuilt in init, so each test starts with an empty store at the same
    // clock time.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<DailyAlmanacReminderStore> m_store;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<DailyAlmanacReminderDeliveryCenter> m_deliveries;
    // Completions handed to the profile collector; a test calls one of them to act as the profile
    // form being submitted.
    QList<std::function<void(const ReminderFortuneProfile &)>> m_collected;

    // With withCollector false the collector stays empty.
    std::unique_ptr<DailyAlmanacReminderViewModel> makeEditor(PetReminderContentKind kind, bool withCollector = true)
    {
        DailyAlmanacReminderViewModel::ProfileCollector collector;
        if (withCollector)
            collector = [this](std::function<void(const ReminderFortuneProfile &)> completion) {
                m_collected.append(std::move(completion));
            };
        return std::make_unique<DailyAlmanacReminderViewModel>(
            *m_store, PetCharacter::corwinThale, kind, collector,
            DailyAlmanacReminderViewModel::Environment{m_preferences.get(), m_clock.get(), m_notifications.get(),
                                                       m_deliveries.get()});
    }

private Q_SLOTS:
    void init()
    {
        m_preferences = std::make_unique<Preferences>(QString());
        m_preferences->setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
        // The clock starts at 10:56:40 local time, which the add-path expectations below depend
        // on.
        m_clock = std::make_unique<ManualClock>(localTime(zone, "2026-06-01 10:56:40"));
        m_store = std::make_unique<DailyAlmanacReminderStore>(
            *m_preferences,
            DailyAlmanacReminderStore::Options{QStringLiteral("quorril.dailyFortuneReminders"), {},
                                               QStringLiteral("/nonexistent"), QStringLiteral("8615"),
                                               ReminderCalendar(zone)},
            *m_clock);
        m_notifications = std::make_unique<NotificationCenter>();
        m_deliveries = std::make_unique<DailyAlmanacReminderDeliveryCenter>();
        m_collected.clear();
    }

    void defaultDateTime_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("expected");
        // Each row expects the time 30 minutes on, with seconds dropped and minutes rounded up to
        // a multiple of five. 10:56:40 gives 11:30, and 23:40 gives 00:10 on the next day.
        QTest::newRow("rounded up") << "2026-06-01 10:56:40" << "2026-06-01 11:30:00";
        QTest::newRow("on a multiple of five") << "2026-06-01 10:26:00" << "2026-06-01 11:00:00";
        QTest::newRow("seconds dropped") << "2026-06-01 10:00:30" << "2026-06-01 10:30:00";
        QTest::newRow("into the next day") << "2026-06-01 23:40:00" << "2026-06-02 00:10:00";
    }
    void defaultDateTime()
    {
        QFETCH(QString, now);
        QFETCH(QString, expected);
        QCOMPARE(ReminderEditorTexts::defaultDateTime(localTime(zone, now), zone), localTime(zone, expected));
    }

    void rowTexts_data()
    {
        QTest::addColumn<DailyAlmanacReminder>("reminder");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        // 510 minutes is 8 × 60 + 30, shown as 08:30.
        QTest::newRow("every day") << weeklyReminder(510, DailyAlmanacReminder::allWeekdays()) << "08:30 AM|Every Day"
                                   << "08:30|每天";
        // 21 × 60 + 5 is 21:05. Days 2, 4 and 6 are shown in ascending order as Mon, Wed, Fri.
        QTest::newRow("sorted days") << weeklyReminder(21 * 60 + 5, {6, 2, 4}) << "09:05 PM|Mon, Wed, Fri"
                                     << "21:05|周一、周三、周五";
        QTest::newRow("once with a date") << onceReminder(localTime(zone, "2026-12-13 07:00"), 420)
                                          << "07:00 AM|Dec 13, 2026" << "07:00|2026年12月13日";
        // With the date reset, the schedule text falls back to "Once".
        DailyAlmanacReminder undated = onceReminder(QDateTime(), 0);
        undated.scheduledDate.reset();
        QTest::newRow("once without a date") << undated << "12:00 AM|Once" << "00:00|一次";
    }
    void rowTexts()
    {
        QFETCH(DailyAlmanacReminder, reminder);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        // The same reminder is rendered in both languages, with time and schedule joined by '|'.
        for (const auto &[language, expected] : {std::pair{AppLanguage::english, english}, std::pair{AppLanguage::chinese, chinese}}) {
            const QString texts = ReminderEditorTexts::timeText(reminder.minuteOfDay, language) + QLatin1Char('|')
                + ReminderEditorTexts::scheduleText(reminder, language, zone);
            QCOMPARE(texts, expected);
        }
    }

    void almanacAddPaths()
    {
        auto editor = makeEditor(PetReminderContentKind::dailyAlmanac, false);
        // At 10:56:40 the editor starts on today's date with the 11:30 default.
        QCOMPARE(editor->dateText(), QStringLiteral("2026-06-01"));
        QCOMPARE(editor->timeText(), QStringLiteral("11:30"));
        QCOMPARE(editor->count(), 0);

        // Too soon, then cleared by moving the time.
        QVERIFY(editor->setTimeText(QStringLiteral("11:10")));
        editor->addReminder();
        QCOMPARE(editor->addError(), Result::tooSoon);
        QCOMPARE(editor->messageText(), QStringLiteral("Choose a time at least 20 minutes from now."));
        // Changing the time alone clears the error.
        QVERIFY(editor->setTimeText(QStringLiteral("12:00")));
        QVERIFY(!editor->hasAddError());
        // An invalid time is refused and the previous text is kept.
        QVERIFY(!editor->setTimeText(QStringLiteral("25:99")));
        QCOMPARE(editor->timeText(), QStringLiteral("12:00"));

        // A successful once add returns to a fresh default time.
        editor->addReminder();
        QVERIFY(!editor->hasAddError());
        QCOMPARE(editor->count(), 1);
        QCOMPARE(editor->timeText(), QStringLiteral("11:30"));

        // Weekly: no days is refused; after an add the time and days stay.
        editor->chooseMode(QStringLiteral("repeatSchedule"));
        // Toggling all seven days leaves none checked, so repeat mode starts with every day
        // checked.
        for (int day = 1; day <= 7; ++day)
            editor->toggleWeekday(day);
        editor->addReminder();
        QCOMPARE(editor->addError(), Result::missingRepeatDays);
        // Toggling day 3 back on clears the error; day 3 is index 2 of weekdayChecks.
        editor->toggleWeekday(3);
        QVERIFY(!editor->hasAddError());
        QVERIFY(editor->setTimeText(QStringLiteral("18:00")));
        QVERIFY(editor->setDateText(QStringLiteral("2031-01-01")));
        editor->addReminder();
        QVERIFY(!editor->hasAddError());
        QCOMPARE(editor->count(), 2);
        QCOMPARE(editor->timeText(), QStringLiteral("18:00"));
        QCOMPARE(editor->weekdayChecks(), (QList<bool>{false, false, true, false, false, false, false}));
        QCOMPARE(m_store->reminders().last().repeatWeekdays, (QSet<int>{3}));
        QCOMPARE(m_store->reminders().last().contentKind, PetReminderContentKind::dailyAlmanac);

        // A conflict, then a confirmed deletion clears the message.
        editor->addReminder();
        // Adding the same weekly schedule again conflicts with the reminder just stored.
        QCOMPARE(editor->addError(), Result::conflictsWithExistingReminder);
        editor->requestDeletion(editor->rows()->rows().first().reminderId);
        QVERIFY(editor->isDeleteConfirmationPresented());
        // Deletes the first row, the one-off reminder. The second confirmation has nothing pending
        // and leaves the count at 1.
        editor->confirmDeletePendingReminder();
        QVERIFY(!editor->isDeleteConfirmationPresented());
        QVERIFY(!editor->hasAddError());
        QCOMPARE(editor->count(), 1);
        editor->confirmDeletePendingReminder();
        QCOMPARE(editor->count(), 1);
    }

    void fortuneAddAsksForTheProfileFirst()
    {
        // For fortune reminders, addReminder hands the collector a completion instead of storing
        // anything.
        auto editor = makeEditor(PetReminderContentKind::dailyFortune);
        // A refused schedule never opens the form.
        QVERIFY(editor->setTimeText(QStringLiteral("11:00")));
        // 11:00 is about three minutes away, so the add is refused before the collector is ever
        // called.
        editor->addReminder();
        QCOMPARE(editor->addError(), Result::tooSoon);
        QVERIFY(m_collected.isEmpty());

        QVERIFY(editor->setTimeText(QStringLiteral("13:00")));
        editor->addReminder();
        QVERIFY(editor->setTimeText(QStringLiteral("15:00")));
        editor->addReminder();
        // Two presses give two pending completions, each holding the schedule it was pressed with:
        // 13:00 and then 15:00.
        QCOMPARE(m_collected.size(), 2);
        QVERIFY(m_store->reminders().isEmpty());
        // Changes after the press do not reach the stored schedule.
        QVERIFY(editor->setTimeText(QStringLiteral("17:00")));

        const ReminderFortuneProfile request{
            QJsonObject{{QStringLiteral("customTopics"), QJsonArray{QStringLiteral("garden")}}}};
        m_collected.last()(request);
        QCOMPARE(m_store->reminders().size(), 1);
        QCOMPARE(m_store->reminders().first().minuteOfDay, 15 * 60);
        QCOMPARE(m_store->reminders().first().fortuneRequest, request);
        QCOMPARE(m_store->reminders().first().contentKind, PetReminderContentKind::dailyFortune);
        // After the store accepts the reminder, the editor goes back to the 11:30 default.
        QCOMPARE(editor->timeText(), QStringLiteral("11:30"));

        // Submitted after the time came too close: refused, nothing stored.
        m_clock->setNow(localTime(zone, "2026-06-01 12:45"));
        m_collected.first()(request);
        QCOMPARE(m_store->reminders().size(), 1);
        QCOMPARE(editor->addError(), Result::tooSoon);

        auto noCollector = makeEditor(PetReminderContentKind::dailyFortune, false);
        QVERIFY(noCollector->setTimeText(QStringLiteral("20:00")));
        noCollector->addReminder();
        QCOMPARE(noCollector->addError(), Result::tooSoon);
    }

    void savedContentIsShownAgainOnce()
    {
        auto editor = makeEditor(PetReminderContentKind::dailyAlmanac);
        QVERIFY(editor->setTimeText(QStringLiteral("12:00")));
        editor->addReminder();
        const QUuid id = m_store->reminders().first().id;
        // A new reminder has no saved content, so presenting it posts no notification.
        QVERIFY(!editor->rows()->rows().first().hasSavedContent);
        int posted = 0;
        m_notifications->addObserver(QString::fromLatin1(NotificationNames::quorrilDailyAlmanacReminderDue),
                                     this, [&](const Notification &) { ++posted; });
        editor->presentSavedReminder(DailyAlmanacReminder::idText(id));
        QCOMPARE(posted, 0);

        // Saving a payload turns on the row's saved-content flag.
        m_store->savePayload(QStringLiteral("Calm."), AppLanguage::english, std::nullopt, {}, id,
                             localTime(zone, "2026-06-01 12:00"));
        QVERIFY(editor->rows()->rows().first().hasSavedContent);
        editor->presentSavedReminder(DailyAlmanacReminder::idText(id));
        editor->presentSavedReminder(DailyAlmanacReminder::idText(id));
        // Each present posts the due notification, but the queue keeps one delivery for the two
        // presents. The reminder's last delivered occurrence stays unset.
        QCOMPARE(posted, 2);
        QCOMPARE(m_deliveries->queue().deliveries.size(), 1);
        QCOMPARE(m_deliveries->current()->text, QStringLiteral("Calm."));
        QVERIFY(!m_store->reminders().first().lastDeliveredOccurrenceDate);
    }

    void languageChangeRewritesTheRows()
    {
        auto editor = makeEditor(PetReminderContentKind::dailyAlmanac);
        editor->chooseMode(QStringLiteral("repeatSchedule"));
        editor->addReminder();
        QCOMPARE(editor->rows()->rows().first().scheduleText, QStringLiteral("Every Day"));
        // Changing the language preference rewrites the row texts without any further call on the
        // editor.
        m_preferences->setString(QStringLiteral("quorril.language"), QStringLiteral("chinese"));
        QCOMPARE(editor->rows()->rows().first().scheduleText, QStringLiteral("每天"));
    }
};

QTEST_GUILESS_MAIN(TestReminderEditor)
#include "tst_reminder_editor.moc"
