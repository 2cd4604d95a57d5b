// Reminders end to end against the local service: the real chat client and
// account, a manual clock, the stores, the fetcher and the scheduler.
#include "ChatEndpoint.h"
#include "ReminderTestSupport.h"
#include "SignedInAccount.h"
#include "common/NotificationNames.h"
#include "audio/SharedOpusDecoder.h"
#include "conversation/TextChatWebSocketClient.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Preferences.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"
#include "reminders/DailyAlmanacReminderScheduler.h"
#include "reminders/DailyAlmanacReminderWebSocketFetcher.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;
namespace local = hushwend::local;

namespace {
// Zone the reminder calendar works in. Weekdays and minutes are worked out in it, so addWeeklyIn
// converts its instant into this zone before taking the weekday.
const QTimeZone zone("Asia/Shanghai");
// The local service serves the almanac image under this path. errorPageIsNotKeptAsTheImage
// replaces the route so that the image download gets an HTTP 503 page instead.
const QString almanacImagePath = QStringLiteral("/media/images/zavuri_daily_almanac_image.png");

// The account's device identity, as the program's shell hands it to chat clients.
class AccountIdentity final : public TextChatIdentityProviding {
public:
    // Keeps a reference, so the AuthenticationManager must outlive this object.
    explicit AccountIdentity(AuthenticationManager &account)
        : m_account(account)
    {
    }
    // The fetcher is handed this provider. The service test checks that the connection's deviceId
    // equals the signed-in account's IMEI.
    QCoro::Task<std::optional<QString>> currentDeviceIMEI() override { return m_account.currentDeviceIMEI(); }

private:
    AuthenticationManager &m_account;
};
} // namespace

// initTestCase signs one account in against the local service for every test. init then starts
// each test from an empty preferences file, with the chat endpoint's connection and message
// records cleared.
class TestReminderService : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Holds both the local service's data, since SignedInAccount is built on this path, and
    // preferences.json.
    QTemporaryDir m_dir;
    // Members are destroyed in reverse order of declaration, so the scheduler goes before the
    // stores and the stores go before the preferences.
    std::unique_ptr<SignedInAccount> m_account;
    std::unique_ptr<AuthenticationManager> m_manager;
    std::unique_ptr<AccountIdentity> m_identity;
    QString m_imei;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<DailyAlmanacReminderStore> m_almanac;
    std::unique_ptr<DailyAlmanacReminderStore> m_fortune;
    std::unique_ptr<NotificationCenter> m_notifications;
    std::unique_ptr<DailyAlmanacReminderDeliveryCenter> m_deliveries;
    std::unique_ptr<DailyAlmanacReminderScheduler> m_scheduler;
    // Counts the chat clients that the fetcher's factory creates; init sets it back to zero.
    int m_clients = 0;

    ManualClock &clock() { return m_account->clock; }
    local::ChatEndpoint &chat() { return *m_account->service.chat(); }

    // Both stores share m_preferences, so that object must exist first. The empty braces leave the
    // image base folder at the store's default, and every store is scoped to the signed-in IMEI.
    std::unique_ptr<DailyAlmanacReminderStore> makeStore(const char *key, const char *folder)
    {
        return std::make_unique<DailyAlmanacReminderStore>(
            *m_preferences,
            DailyAlmanacReminderStore::Options{QString::fromLatin1(key), QString::fromLatin1(folder), {}, m_imei,
                                               ReminderCalendar(zone)},
            clock());
    }
    // Everything the program builds for reminders, from the stored preferences.
    void launch()
    {
        // The scheduler holds references to the stores, so it is dropped before them.
        m_scheduler.reset();
        // Quitting writes the preferences before the next start reads them.
        m_almanac.reset();
        m_fortune.reset();
        m_preferences.reset();
        // The new Preferences reads the file that the old one wrote on destruction, as a second
        // start of the program would.
        m_preferences = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("preferences.json")));
        // The almanac and fortune lists live under different keys and image folders but belong to
        // the same device.
        m_almanac = makeStore(DailyAlmanacReminderStore::almanacStorageKey, DailyAlmanacReminderStore::almanacImageFolderName);
        m_fortune = makeStore(DailyAlmanacReminderStore::fortuneStorageKey, DailyAlmanacReminderStore::fortuneImageFolderName);
        // The factory makes a new client for each fetch, so the chat endpoint's connection count
        // counts fetch attempts.
        auto makeClient = [this]() -> std::shared_ptr<TextChatServing> {
            ++m_clients;
            return std::make_shared<TextChatWebSocketClient>(
                TextChatWebSocketConfiguration{m_account->service.chatUrl()}, SharedOpusDecoder::shared(), clock());
        };
        auto fetcher = std::make_shared<DailyAlmanacReminderWebSocketFetcher>(
            makeClient, *m_identity, *m_manager, ZavuriImagePollingConfiguration{}, AppReminderSocketIdleChecker::shared(),
            clock());
        m_deliveries = std::make_unique<DailyAlmanacReminderDeliveryCenter>();
        m_notifications = std::make_unique<NotificationCenter>();
        // The almanac store is passed by reference and the fortune store by pointer. Language and
        // pet character are fixed, so the question text is predictable.
        m_scheduler = std::make_unique<DailyAlmanacReminderScheduler>(
            *m_almanac, m_fortune.get(), fetcher,
            DailyAlmanacReminderScheduler::Environment{m_notifications.get(), m_deliveries.get(),
                                                       [] { return AppLanguage(AppLanguage::english); },
                                                       [] { return PetCharacter(PetCharacter::corwinThale); }},
            clock());
    }
    // Runs the manual clock ten times faster than real time until `done`.
    bool drive(const std::function<bool()> &done)
    {
        // Each poll moves the manual clock 100 ms and then checks `done`. The call returns false
        // if `done` is still false after 60000 ms of real time.
        return QTest::qWaitFor(
            [&] {
                clock().advance(100ms);
                return done();
            },
            60000);
    }
    // Moves the manual clock by the gap in milliseconds, so timers that fall due up to `date`
    // fire. For example, now 08:19:00 and date 08:20:00 advance it by 60000 ms.
    void advanceTo(const QDateTime &date) { clock().advance(std::chrono::milliseconds(clock().now().msecsTo(date))); }
    DailyAlmanacReminder addWeeklyIn(std::chrono::minutes ahead)
    {
        // The minutes are turned into seconds, so 30min adds 1800 s.
        const QDateTime at = clock().now().addSecs(std::chrono::seconds(ahead).count());
        // Only the weekday of that instant in the reminder zone is given, so the reminder repeats
        // once a week.
        const int weekday = ReminderCalendar::weekday(at.toTimeZone(zone).date());
        // qFatal is used instead of QVERIFY because the helper must return a value.
        if (m_almanac->addRepeating(at, {weekday}, clock().now(), PetReminderContentKind::dailyAlmanac, std::nullopt)
            != DailyAlmanacReminderAddResult::added)
            qFatal("refused");
        // Each test starts with empty preferences, so the only weekly reminder is the one just
        // added.
        for (const auto &r : m_almanac->reminders()) {
            if (r.scheduleKind == DailyAlmanacReminderScheduleKind::weekly)
                return r;
        }
        qFatal("missing");
    }

private Q_SLOTS:
    void initTestCase()
    {
        isolateUserFolders(m_home);
        // The service is started once; a failure here aborts the whole case.
        m_account = std::make_unique<SignedInAccount>(m_dir.path());
        QVERIFY(m_account->start());
        m_manager = m_account->makeManager();
        m_account->signIn(*m_manager);
        m_identity = std::make_unique<AccountIdentity>(*m_manager);
        // A missing IMEI turns into an empty string, which the next check rejects.
        m_imei = m_manager->currentCharacterIMEI().value_or(QString());
        QVERIFY(!m_imei.isEmpty());
    }
    void init()
    {
        // The last test's program quits (writing its preferences) before the file goes.
        m_scheduler.reset();
        // The stores go before the preferences so that their last writes reach the file before it
        // is deleted.
        m_almanac.reset();
        m_fortune.reset();
        m_preferences.reset();
        QFile::remove(m_dir.filePath(QStringLiteral("preferences.json")));
        // Clearing the connection and message records lets each test count connections from zero.
        chat().clearConnections();
        m_account->service.clearReceived();
        m_clients = 0;
        launch();
    }
    void cleanupTestCase()
    {
        // The scheduler owns the fetcher, which was built with the manager, so it is dropped
        // before the manager and the account.
        m_scheduler.reset();
        m_manager.reset();
        m_account.reset();
    }

    void weeklyAndOnceRemindersAreFetchedAheadAndDelivered()
    {
        // Thirty minutes ahead leaves room to observe the moment just before the fetch window
        // opens.
        const DailyAlmanacReminder weekly = addWeeklyIn(30min);
        const QDateTime weeklyAt = *m_almanac->nextOccurrence(weekly, clock().now());
        // Adding 2 * 3600 gives 7200 s ahead, rounded to the minute so it matches what the store
        // keeps.
        const QDateTime onceAt = m_almanac->calendar().normalizedToMinute(clock().now().addSecs(2 * 3600));
        QCOMPARE(m_almanac->addOnce(onceAt, clock().now(), PetReminderContentKind::dailyAlmanac, std::nullopt),
                 DailyAlmanacReminderAddResult::added);
        m_scheduler->start();

        // Nothing goes out before the window opens.
        advanceTo(weeklyAt.addSecs(-601));
        QCOMPARE(chat().connections().size(), 0);
        advanceTo(weeklyAt.addSecs(-600));
        QVERIFY(drive([&] { return m_almanac->reminder(weekly.id)->payload.has_value(); }));
        QCOMPARE(chat().connections().size(), 1);
        QCOMPARE(chat().connections().first().deviceId, m_imei.toUtf8());
        // The first message the client sends carries the question; it must be of type listen and
        // its text must end with the image command marker.
        const QJsonObject question = QJsonDocument::fromJson(chat().connections().first().received.first().payload).object();
        QCOMPARE(question.value("type").toString(), QStringLiteral("listen"));
        QVERIFY(question.value("text").toString().endsWith(QStringLiteral(" #GEN_IMG_CMD#")));
        QVERIFY(question.value("text").toString().contains(QStringLiteral("almanac")));

        const DailyAlmanacReminderPayload payload = *m_almanac->reminder(weekly.id)->payload;
        QCOMPARE(payload.occurrenceDate, weeklyAt);
        QVERIFY(payload.text.contains(QStringLiteral("quiet study")));
        QVERIFY(payload.imageInfo && payload.imageFileName);
        // Content is stored ahead of time, but nothing is delivered before the occurrence.
        QVERIFY(m_deliveries->queue().isEmpty());

        advanceTo(weeklyAt);
        QCOMPARE(m_deliveries->queue().deliveries.size(), 1);
        const DailyAlmanacReminderDelivery delivered = *m_deliveries->current();
        QCOMPARE(delivered.occurrenceDate, weeklyAt);
        // The downloaded image is served from a local file, and that file must decode as an image.
        QVERIFY(delivered.imageURL.isLocalFile());
        QVERIFY(!QImage(delivered.imageURL.toLocalFile()).isNull());

        // The once reminder two hours ahead goes the same way.
        advanceTo(onceAt.addSecs(-600));
        // Checks for content on the once reminder, since its id was never captured.
        auto onceHasContent = [&] {
            for (const auto &r : m_almanac->reminders()) {
                if (r.scheduleKind == DailyAlmanacReminderScheduleKind::once)
                    return r.payload.has_value();
            }
            return false;
        };
        QVERIFY(drive(onceHasContent));
        advanceTo(onceAt);
        QCOMPARE(m_deliveries->queue().deliveries.size(), 2);
        QCOMPARE(m_deliveries->queue().deliveries.last().occurrenceDate, onceAt);

        // Quit and start again inside the window: the marks hold, nothing is fetched or shown again.
        clock().advance(30s);
        const int connections = int(chat().connections().size());
        launch();
        m_scheduler->start();
        // Five minutes later there are no deliveries and no new connection, which shows that the
        // delivered and fetched marks were read back from preferences.
        clock().advance(5min);
        QTest::qWait(50);
        QVERIFY(m_deliveries->queue().isEmpty());
        QCOMPARE(chat().connections().size(), connections);
    }

    void failedFetchIsRetriedAMinuteLater()
    {
        const DailyAlmanacReminder weekly = addWeeklyIn(25min);
        const QDateTime at = *m_almanac->nextOccurrence(weekly, clock().now());
        // The first question's socket breaks off; the second is answered.
        chat().scriptReply({local::ChatEndpoint::Step::drop()});
        m_scheduler->start();
        advanceTo(at.addSecs(-600));
        // Waits until the dropped attempt has ended, so that failedAt marks the failure rather
        // than the start.
        QVERIFY(drive([&] { return chat().connections().size() == 1 && m_scheduler->runningFetchCount() == 0; }));
        const QDateTime failedAt = clock().now();
        QVERIFY(drive([&] { return chat().connections().size() == 2; }));
        // At least 59 s of manual time must pass between the failure and the retry's connection.
        QVERIFY(failedAt.secsTo(clock().now()) >= 59);
        QVERIFY(drive([&] { return m_almanac->reminder(weekly.id)->payload.has_value(); }));
        advanceTo(at);
        QCOMPARE(m_deliveries->queue().deliveries.size(), 1);
    }

    // The 503 page must not be saved as an image file. The payload keeps the remote image info,
    // and the delivery uses its normalized remote URL.
    void errorPageIsNotKeptAsTheImage()
    {
        m_account->service.addRoute("GET", almanacImagePath, [](const local::RestRequest &) {
            return local::RestReply::http(503, "<html><body>Service unavailable</body></html>");
        });
        const DailyAlmanacReminder weekly = addWeeklyIn(25min);
        const QDateTime at = *m_almanac->nextOccurrence(weekly, clock().now());
        m_scheduler->start();
        advanceTo(at.addSecs(-600));
        QVERIFY(drive([&] { return m_almanac->reminder(weekly.id)->payload.has_value(); }));
        const DailyAlmanacReminderPayload payload = *m_almanac->reminder(weekly.id)->payload;
        QVERIFY(payload.imageInfo);
        QVERIFY(!payload.imageFileName);
        // No file whose name starts with the reminder id exists in the device folder.
        QVERIFY(QDir(m_almanac->deviceImageFolder()).entryList({weekly.idText() + QLatin1Char('*')}, QDir::Files).isEmpty());
        advanceTo(at);
        QCOMPARE(m_deliveries->current()->imageURL, *payload.imageInfo->normalizedImageURL());
    }
};

QTEST_GUILESS_MAIN(TestReminderService)
#include "tst_reminder_service.moc"
