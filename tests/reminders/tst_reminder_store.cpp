// The per-device reminder list: scope, persistence, images and delivery marks.
#include "LogCapture.h"
#include "ReminderTestSupport.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;

namespace {
const QTimeZone zone("Asia/Shanghai");
// Storage key for device "8615", which makeStore uses by default.
const QString key = QStringLiteral("quorril.dailyAlmanacReminders.imei.8615");
// Fixed instant, 1,800,000,000 s after the epoch in UTC; every ManualClock starts here.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// Joins the elements as raw text without parsing them, so malformed elements land in the stored
// array exactly as written. For example, "1" and "x" give "[1,x]".
QByteArray storedArray(const QList<QByteArray> &elements)
{
    QByteArray json = "[";
    for (qsizetype i = 0; i < elements.size(); ++i)
        json += (i ? "," : "") + elements[i];
    return json + "]";
}

// The compact JSON of one reminder, which is the form the store keeps per element.
QByteArray record(const DailyAlmanacReminder &reminder)
{
    return QJsonDocument(reminder.toJson()).toJson(QJsonDocument::Compact);
}
} // namespace

// Each test builds stores over one preferences file and an image base folder in a temporary
// directory. A restart is simulated by recreating the preferences from that file and then building
// a new store.
class TestReminderStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<ManualClock> m_clock;

    QString preferencesPath() const { return m_dir.filePath(QStringLiteral("preferences.json")); }
    // Each device gets its own folder under this base, named after its IMEI; for example, device
    // 8615 uses images/8615.
    QString imageBase() const { return m_dir.filePath(QStringLiteral("images")); }

    std::unique_ptr<DailyAlmanacReminderStore> makeStore(std::optional<QString> imei = QStringLiteral("8615"))
    {
        return std::make_unique<DailyAlmanacReminderStore>(
            *m_preferences,
            DailyAlmanacReminderStore::Options{QString::fromLatin1(DailyAlmanacReminderStore::almanacStorageKey),
                                               QString::fromLatin1(DailyAlmanacReminderStore::almanacImageFolderName),
                                               imageBase(), imei, ReminderCalendar(zone)},
            *m_clock);
    }
    // A restart: preferences read back from their file.
    void reopenPreferences()
    {
        m_preferences.reset(); // writes what is still unsaved
        m_preferences = std::make_unique<Preferences>(preferencesPath());
    }

    // The date is fixed and the reminder repeats on all weekdays, so only the hour matters. The
    // reminder is found by minute of day, for example hour 8 gives minute 480.
    DailyAlmanacReminder addWeekly(DailyAlmanacReminderStore &store, int hour)
    {
        const QDateTime time = QDateTime(QDate(2027, 1, 1), QTime(hour, 0), zone);
        const auto result = store.addRepeating(time, DailyAlmanacReminder::allWeekdays(), now,
                                               PetReminderContentKind::dailyAlmanac, std::nullopt);
        if (result != DailyAlmanacReminderAddResult::added)
            qFatal("could not add a reminder");
        for (const auto &reminder : store.reminders()) {
            if (reminder.minuteOfDay == hour * 60)
                return reminder;
        }
        qFatal("added reminder missing");
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Dropping the preferences writes them out, so the file is deleted only after that;
        // deleting it earlier would let the old values come back.
        m_preferences.reset(); // the last test's values reach the file before it goes
        QFile::remove(preferencesPath());
        QDir(imageBase()).removeRecursively();
        m_clock = std::make_unique<ManualClock>(now);
        // m_preferences is already null here, so this only creates fresh preferences over the
        // missing file.
        reopenPreferences();
    }

    void deviceScope()
    {
        // The IMEI is trimmed, so " 8615\n" gives "8615".
        auto store = makeStore(QStringLiteral(" 8615\n"));
        QCOMPARE(store->deviceIMEI(), QStringLiteral("8615"));
        const DailyAlmanacReminder a = addWeekly(*store, 8);
        QVERIFY(m_preferences->contains(key));

        QSignalSpy changed(store.get(), &DailyAlmanacReminderStore::remindersChanged);
        // The same device after trimming is no change, so it returns false and emits no signal.
        QVERIFY(!store->selectDeviceIMEI(QStringLiteral("  8615 ")));
        QCOMPARE(changed.count(), 0);
        QVERIFY(store->selectDeviceIMEI(QStringLiteral("9000")));
        QVERIFY(store->reminders().isEmpty());
        QVERIFY(store->selectDeviceIMEI(QStringLiteral("8615")));
        QCOMPARE(store->reminders().size(), 1);
        QCOMPARE(store->reminders().first().id, a.id);

        // A blank IMEI means no device, and it shows an empty list. After that, nullopt and an
        // empty string are no change and return false.
        QVERIFY(store->selectDeviceIMEI(QStringLiteral("   ")));
        QVERIFY(store->reminders().isEmpty());
        QVERIFY(!store->selectDeviceIMEI(std::nullopt));
        QVERIFY(!store->selectDeviceIMEI(QString()));

        // Without a device additions stay in memory.
        const QByteArray before = m_preferences->dataValue(key).value();
        addWeekly(*store, 12);
        // The list in memory holds only the 12:00 reminder. Selecting 8615 again loads the stored
        // 8:00 reminder, and the unsaved one is gone.
        QCOMPARE(store->reminders().size(), 1);
        QCOMPARE(m_preferences->dataValue(key).value(), before);
        QVERIFY(store->selectDeviceIMEI(QStringLiteral("8615")));
        QCOMPARE(store->reminders().size(), 1);
    }

    void survivesARestart()
    {
        DailyAlmanacReminder a;
        {
            auto store = makeStore();
            a = addWeekly(*store, 8);
            // The store goes out of scope at the closing brace, before the preferences are
            // reopened.
            store->markDelivered(a.id, now.addSecs(60));
        }
        reopenPreferences();
        auto store = makeStore();
        QCOMPARE(store->reminders().size(), 1);
        QCOMPARE(store->reminders().first().lastDeliveredOccurrenceDate, now.addSecs(60));
        QCOMPARE(store->reminders().first().id, a.id);
    }

    void oddIdentityKeepsItsKeyButGetsASafeFolder()
    {
        // The key keeps the IMEI as given. For the folder name, '/', ' ' and '.' become '_' while
        // 'ü' stays, so "86/15 ü.x" becomes "86_15_ü_x".
        auto store = makeStore(QStringLiteral("86/15 ü.x"));
        const DailyAlmanacReminder a = addWeekly(*store, 8);
        QVERIFY(m_preferences->contains(QStringLiteral("quorril.dailyAlmanacReminders.imei.86/15 ü.x")));
        // The arguments are the text, the language, the image info, the image bytes, the reminder
        // id and the occurrence date.
        store->savePayload(QStringLiteral("t"), AppLanguage::english, std::nullopt, "png", a.id, now);
        QCOMPARE(store->deviceImageFolder(), QDir(imageBase()).filePath(QStringLiteral("86_15_ü_x")));
        QVERIFY(QFile::exists(QDir(store->deviceImageFolder()).filePath(*store->reminders().first().payload->imageFileName)));
    }

    // Each row: good records around one bad element; every good one stays, and
    // the bad one is written back as it was.
    void corruptStoredElements_data()
    {
        QTest::addColumn<QByteArray>("bad");
        QTest::newRow("wrong type of a key") << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":"8","createdAt":1})");
        QTest::newRow("unknown schedule kind")
            << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":8,"createdAt":1,"scheduleKind":"monthly"})");
        QTest::newRow("missing id") << QByteArray(R"({"minuteOfDay":8,"createdAt":1})");
        QTest::newRow("a number") << QByteArray("42");
        QTest::newRow("weekday and minute beyond range")
            << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":2147483000,"createdAt":1,"repeatWeekdays":[2147483647]})");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("a reminder of a later version")
            << QByteArray(R"({"id":"6F1C8A52-0000-4000-8000-00000000000A","minuteOfDay":8,"createdAt":1,"contentKind":"weeklyTarot","extra":{"a":[1,2]}})");
    }
    // A weekly reminder at minute 480 on weekday 2 and a once reminder three days later at minute
    // 600 surround the bad element.
    void corruptStoredElements()
    {
        QFETCH(QByteArray, bad);
        const DailyAlmanacReminder first = weeklyReminder(480, {2}, now);
        const DailyAlmanacReminder second = onceReminder(now.addDays(3), 600, now.addSecs(1));
        m_preferences->setData(key, storedArray({record(first), bad, record(second)}));

        auto store = makeStore();
        QCOMPARE(store->reminders().size(), 2);
        QVERIFY(store->reminder(first.id) == first);
        QVERIFY(store->reminder(second.id) == second);

        // Any write rewrites the whole list. The bad element is compared after parsing, so only
        // its JSON value has to survive, not its formatting.
        store->markDelivered(first.id, now);
        const QJsonArray written = QJsonDocument::fromJson(m_preferences->dataValue(key).value()).array();
        QCOMPARE(written.size(), 3);
        QVERIFY(written.contains(QJsonDocument::fromJson("[" + bad + "]").array().first()));

        // And a restart reads the same again; the record kept aside takes no part in the rules.
        reopenPreferences();
        store = makeStore();
        QCOMPARE(store->reminders().size(), 2);
        // Adding still succeeds, so the kept element does not count against the list's rules.
        addWeekly(*store, 20);
    }

    // A value that is no list (a newer format, a bad write, a hand edit) is
    // kept under a key of its own when the first new list replaces it.
    void storedValueThatIsNotAList_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("asData");
        QTest::newRow("not JSON") << QByteArray("not json") << true;
        QTest::newRow("an object") << QByteArray(R"({"id":"x"})") << true;
        // The value is stored as text instead of data, so even valid JSON here is not read as a
        // list.
        QTest::newRow("a text, not data") << QByteArray("[]") << false;
    }
    void storedValueThatIsNotAList()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, asData);
        if (asData)
            m_preferences->setData(key, stored);
        else
            m_preferences->setString(key, QString::fromUtf8(stored));
        const QVariant original = m_preferences->value(key);
        // Captures the warnings logged under the reminder category while the store loads.
        LogCapture log("hushwend.reminders");
        auto store = makeStore();
        QVERIFY(store->reminders().isEmpty());
        QVERIFY2(log.text().contains(QLatin1String("not a JSON array")), qPrintable(log.text()));
        addWeekly(*store, 8);
        QCOMPARE(QJsonDocument::fromJson(m_preferences->dataValue(key).value()).array().size(), 1);
        // The new key is the storage key plus a suffix that matches the manual clock's instant in
        // UTC.
        const QString aside = key + QStringLiteral(".unreadable-20270115T080000");
        QCOMPARE(m_preferences->value(aside), original);
        QVERIFY2(log.text().contains(QLatin1String(".unreadable-20270115T080000")), qPrintable(log.text()));

        // Kept once: the next writes and starts leave it and add no other.
        addWeekly(*store, 12);
        reopenPreferences();
        QCOMPARE(makeStore()->reminders().size(), 2);
        QCOMPARE(m_preferences->value(aside), original);
        QVERIFY(!m_preferences->contains(aside + QStringLiteral("-2")));

        // A second bad value in the same second does not take the first one's place.
        m_preferences->setData(key, "still not a list");
        store = makeStore();
        addWeekly(*store, 8);
        QCOMPARE(m_preferences->value(aside), original);
        QCOMPARE(m_preferences->dataValue(aside + QStringLiteral("-2")), QByteArray("still not a list"));
    }

    // Stored image names are used only as one name inside the device's folder.
    void imageNameWithAPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << QStringLiteral("../victim.txt");
        QTest::newRow("absolute path") << QStringLiteral("<absolute>");
        QTest::newRow("sub folder") << QStringLiteral("a/b.image");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("backslash") << QStringLiteral("..\\victim.txt");
    }
    void imageNameWithAPath()
    {
        QFETCH(QString, name);
        // The file that the name would reach if it were used as a path.
        const QString victim = QDir(imageBase()).filePath(QStringLiteral("victim.txt"));
        // The file sits in the image base, one level above the device folder images/8615, so
        // "../victim.txt" would reach it from there.
        QVERIFY(QDir().mkpath(imageBase()));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // This row uses the full path of the file as the name.
        if (name == QLatin1String("<absolute>"))
            name = victim;

        DailyAlmanacReminder reminder = weeklyReminder(480, {2}, now);
        ZavuriConversationImageInfo info;
        info.imageURL = QStringLiteral("https://images.example/almanac.png");
        reminder.payload = DailyAlmanacReminderPayload{now, QStringLiteral("t"), AppLanguage::english, info, name, now};
        // The payload with its unusable name is written straight into preferences, without going
        // through the store.
        m_preferences->setData(key, storedArray({record(reminder)}));

        auto store = makeStore();
        QCOMPARE(store->reminders().size(), 1);
        // The name is dropped on load, and the saved delivery falls back to the remote image URL.
        QVERIFY(!store->reminders().first().payload->imageFileName);
        QCOMPARE(store->savedDelivery(reminder.id)->imageURL, QUrl(QStringLiteral("https://images.example/almanac.png")));
        // Both replacing the payload and deleting the reminder would remove an old image file; the
        // file outside the folder must survive both.
        store->savePayload(QStringLiteral("u"), AppLanguage::english, std::nullopt, {}, reminder.id, now.addDays(1));
        store->deleteReminder(reminder.id);
        QVERIFY(QFile::exists(victim));
    }

    void imageFilesFollowThePayload()
    {
        auto store = makeStore();
        const DailyAlmanacReminder a = addWeekly(*store, 8);
        // The occurrence is 1,800,003,600,900 ms. The file name uses whole seconds, 1800003600, so
        // the milliseconds are dropped.
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(1'800'003'600'900, Qt::UTC);
        store->savePayload(QStringLiteral("  Thinking, please wait a moment. Calm day."), AppLanguage::english,
                           std::nullopt, "one", a.id, first);
        const DailyAlmanacReminderPayload payload = *store->reminder(a.id)->payload;
        const QString expectedName = a.idText() + QStringLiteral("-1800003600.image");
        QCOMPARE(payload.imageFileName, expectedName);
        // The text is trimmed, and the leading "Thinking, please wait a moment." sentence is
        // removed.
        QCOMPARE(payload.text, QStringLiteral("Calm day."));
        // fetchedAt comes from the clock, not from the occurrence date that was passed in.
        QCOMPARE(payload.fetchedAt, now);
        const QString folder = store->deviceImageFolder();
        QCOMPARE(folder, QDir(imageBase()).filePath(QStringLiteral("8615")));
        QCOMPARE(store->savedDelivery(a.id)->imageURL, QUrl::fromLocalFile(QDir(folder).filePath(expectedName)));

        // The same occurrence again: one file, overwritten in place.
        store->savePayload(QStringLiteral("again"), AppLanguage::english, std::nullopt, "two", a.id, first);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{expectedName});
        QFile file(QDir(folder).filePath(expectedName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("two"));
        file.close();

        // The next occurrence replaces the file; content without image drops it.
        const QDateTime second = first.addDays(1);
        store->savePayload(QStringLiteral("next"), AppLanguage::english, std::nullopt, "three", a.id, second);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QVERIFY(!QDir(folder).exists(expectedName));
        ZavuriConversationImageInfo info;
        // The surrounding spaces in the URL are trimmed when the delivery URL is built.
        info.imageURL = QStringLiteral(" https://images.example/remote.png ");
        store->savePayload(QStringLiteral("plain"), AppLanguage::english, info, {}, a.id, second);
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        QVERIFY(!store->reminder(a.id)->payload->imageFileName);
        QCOMPARE(store->savedDelivery(a.id)->imageURL, QUrl(QStringLiteral("https://images.example/remote.png")));

        // A file removed by hand falls back to the remote address; without one there is none.
        store->savePayload(QStringLiteral("x"), AppLanguage::english, info, "four", a.id, second);
        QVERIFY(QFile::remove(QDir(folder).filePath(*store->reminder(a.id)->payload->imageFileName)));
        QCOMPARE(store->savedDelivery(a.id)->imageURL, QUrl(QStringLiteral("https://images.example/remote.png")));
        store->savePayload(QStringLiteral("y"), AppLanguage::english, std::nullopt, {}, a.id, second);
        QVERIFY(!store->imageURL(*store->reminder(a.id)->payload).has_value());
        QVERIFY(!store->savedDelivery(a.id)->hasImage());
    }

    void deletingRemovesTheImageFile()
    {
        auto store = makeStore();
        const DailyAlmanacReminder a = addWeekly(*store, 8);
        const DailyAlmanacReminder b = addWeekly(*store, 12);
        store->savePayload(QStringLiteral("t"), AppLanguage::english, std::nullopt, "png", a.id, now);
        const QString folder = store->deviceImageFolder();
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        // Deleting b, which has no image, leaves a's file in place.
        store->deleteReminder(b.id);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        store->deleteReminder(a.id);
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
        QVERIFY(store->reminders().isEmpty());
        // The emptied list is still written as an empty array.
        QCOMPARE(QJsonDocument::fromJson(m_preferences->dataValue(key).value()).array().size(), 0);
    }

    void unknownIdentifiersChangeNothing()
    {
        auto store = makeStore();
        addWeekly(*store, 8);
        const QByteArray before = m_preferences->dataValue(key).value();
        // Counts every write to preferences made by the three calls that follow.
        QSignalSpy written(m_preferences.get(), &Preferences::valueChanged);
        const QUuid unknown = QUuid::createUuid();
        store->markDelivered(unknown, now);
        store->deleteReminder(unknown);
        store->savePayload(QStringLiteral("t"), AppLanguage::english, std::nullopt, "png", unknown, now);
        QCOMPARE(written.count(), 0);
        QCOMPARE(m_preferences->dataValue(key).value(), before);
        QVERIFY(!store->savedDelivery(unknown));
        // A known reminder without a payload has no saved delivery either.
        QVERIFY(!store->savedDelivery(store->reminders().first().id));
    }
};

QTEST_GUILESS_MAIN(TestReminderStore)
#include "tst_reminder_store.moc"
