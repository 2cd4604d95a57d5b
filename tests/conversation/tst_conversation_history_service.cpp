// History paging against the local service through the real account manager.
#include "ContentRoutes.h"
#include "FakeConversationAccount.h"
#include "ScriptedTextChatClient.h"
#include "SignedInAccount.h"
#include "app/AccountChatIdentity.h"
#include "conversation/ConversationStore.h"
#include "foundation/Preferences.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using namespace hushwend::test;
using hushwend::local::RestReply;
namespace Content = hushwend::local::Content;

namespace {
// Route the store posts its history queries to; the tests read back the requests recorded on it
// and, in one test, script its failure reply.
const QString kHistoryPath = QStringLiteral("/ai/agent/queryUserChatHistory");
}

// Every test builds its own temporary directory, local service, signed-in account manager and
// store in init, so history and files never carry over from one test to the next.
class TestConversationHistoryService : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Recreated in init for every test, unlike m_home, which only isolates user folders for the
    // whole run.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SignedInAccount> m_account;
    std::unique_ptr<AuthenticationManager> m_manager;
    std::unique_ptr<AccountChatIdentity> m_identity;
    std::unique_ptr<ConversationVoiceStore> m_voices;
    std::unique_ptr<ConversationImageStore> m_images;
    std::unique_ptr<ConversationStore> m_store;
    // Normalized IMEI of the current character; the history entries are appended under it and
    // every history request must carry it as deviceId.
    QString m_device;

    // Exchanges one minute apart, the last one a minute before now.
    QStringList appendHistory(int count, const QString &prefix)
    {
        // Ids come back in the order appended, so the first id is the oldest exchange and the last
        // id is the newest.
        QStringList ids;
        const QDateTime now = m_account->clock.now().toLocalTime();
        for (int i = 0; i < count; ++i) {
            // With count 23 the first exchange is dated now minus 1380 seconds and the last now
            // minus 60 seconds, written as local time in the service's text format.
            const QString time = now.addSecs(-60 * (count - i)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            ids.append(Content::appendChatHistory(m_account->service, m_device, QStringLiteral("%1 q%2").arg(prefix).arg(i),
                                                  QStringLiteral("%1 a%2").arg(prefix).arg(i), time));
        }
        return ids;
    }
    void waitForLoads()
    {
        // Both flags are polled because the first page and the later pages run as separate loads;
        // QTRY_VERIFY keeps spinning the event loop until neither is running.
        QTRY_VERIFY(!m_store->isLoadingHistory() && !m_store->isLoadingMoreHistory());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // User folders point into m_home for the whole run, and English is set so any localized
        // text the store produces is predictable.
        isolateUserFolders(m_home);
        Preferences::standard().setString(QStringLiteral("quorril.language"), QStringLiteral("english"));
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_account = std::make_unique<SignedInAccount>(m_dir->path());
        // The local service has to be running before its history is cleared or anyone signs in
        // against it.
        QVERIFY(m_account->start());
        // Starts every test with no exchanges on the service, whatever an earlier test appended.
        Content::clearChatHistory(m_account->service);
        m_manager = m_account->makeManager();
        m_account->signIn(*m_manager);
        // The store's history request is named to run only when signed in, so a failed sign-in has
        // to stop the test here.
        QVERIFY(m_manager->isAuthenticated());
        m_identity = std::make_unique<AccountChatIdentity>(*m_manager);
        // An absent IMEI becomes an empty string, which the next check rejects rather than letting
        // the tests run without a device.
        m_device = m_manager->normalizedCurrentCharacterIMEI().value_or(QString());
        QVERIFY(!m_device.isEmpty());
        m_voices = std::make_unique<ConversationVoiceStore>(m_dir->filePath(QStringLiteral("voices")));
        m_images = std::make_unique<ConversationImageStore>(m_dir->filePath(QStringLiteral("images")));
        m_store = std::make_unique<ConversationStore>(
            std::make_shared<ScriptedTextChatClient>(), m_identity.get(), m_manager.get(), Preferences::standard(),
            std::make_shared<FakeConversationAudioPlayer>(), m_voices.get(), m_manager.get(), m_images.get(),
            ZavuriImagePollingConfiguration{}, m_account->clock);
    }
    // The store holds raw pointers to the identity and the manager, so it is destroyed before
    // them.
    void cleanup()
    {
        m_store.reset();
        m_identity.reset();
        m_manager.reset();
        m_account.reset();
    }

    // Pages are 10 exchanges of two rows each. 23 exchanges give a first page of 20 rows, then
    // pages of 10 and 3 exchanges, 46 rows in all. The exchange dated an hour ahead is never
    // shown, because every page reuses the first request's dateStr.
    void pagesShareOneSnapshotAndStopAtTheTotal()
    {
        const QStringList ids = appendHistory(23, QStringLiteral("old"));
        m_store->requestHistoryIfAuthenticated(true);
        waitForLoads();
        // 20 rows means the first page holds the 10 newest exchanges, with "old a22" as the newest
        // reply.
        QCOMPARE(m_store->messages().size(), 20);
        QCOMPARE(m_store->messages().last().text, QStringLiteral("old a22"));
        QCOMPARE(m_store->messages().last().serverItemID, std::optional(ids.last()));
        QVERIFY(m_store->hasMoreHistory());

        // An exchange made after the first page does not shift the later pages.
        Content::appendChatHistory(m_account->service, m_device, QStringLiteral("new q"), QStringLiteral("new a"),
                                   m_account->clock.now().toLocalTime().addSecs(3600).toString("yyyy-MM-dd HH:mm:ss"));
        // Pages 2 and 3, each awaited before the next request so that only one load-more runs at a
        // time.
        for (int page = 2; page <= 3; ++page) {
            // The clock moves between pages, so a dateStr rebuilt from the current time would
            // differ from page 1's; the dateStr comparison below shows the first one is kept.
            m_account->clock.advance(std::chrono::seconds(2));
            m_store->loadMoreHistory();
            waitForLoads();
        }
        // 46 is 23 exchanges times 2 rows; a 48 would mean the exchange added after the first page
        // leaked into a later page.
        QCOMPARE(m_store->messages().size(), 46);
        QCOMPARE(m_store->messages().first().text, QStringLiteral("old q0"));
        QVERIFY(!m_store->hasMoreHistory());

        // Exactly three requests: a fourth would mean the store asked again after reaching the
        // total.
        const auto requests = m_account->service.receivedRequests(kHistoryPath);
        QCOMPARE(requests.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject body = requests[i].jsonBody();
            QCOMPARE(body.value("page").toInteger(), i + 1);
            QCOMPARE(body.value("pageSize").toInteger(), 10);
            QCOMPARE(body.value("loadType").toInteger(), 0);
            QCOMPARE(body.value("deviceId").toString(), m_device);
            // Every page compares against page 1's dateStr, which ties all pages to one snapshot.
            QCOMPARE(body.value("dateStr").toString(), requests[0].jsonBody().value("dateStr").toString());
        }
    }

    void storedSpeechAttachesByItemID()
    {
        const QStringList ids = appendHistory(2, QStringLiteral("spoken"));
        // 96,000 bytes of PCM saved under the second exchange's item id; at 48,000 bytes per
        // second of the fixture's speech format this is the 2.0 seconds expected below.
        const auto record = await(m_voices->save(QByteArray(96'000, 3), m_device, ids[1], std::nullopt,
                                                 QStringLiteral("spoken a1"), QDateTime::currentDateTimeUtc()));
        m_store->requestHistoryIfAuthenticated(true);
        waitForLoads();
        // Rows are q0, a0, q1, a1. Only a1, at index 3, carries ids[1] and so gets the saved
        // speech, while a0 at index 1 stays without audio.
        QCOMPARE(m_store->messages().size(), 4);
        QCOMPARE(m_store->messages()[3].audio->fileURL, std::optional(record.fileURL));
        QCOMPARE(m_store->messages()[3].audio->duration, 2.0);
        QVERIFY(!m_store->messages()[1].audio);
    }

    void authenticationFailureSignsOut()
    {
        // The history route answers with failure code 2227, which the test expects the store to
        // treat as a lost session.
        m_account->service.scriptReply(QStringLiteral("POST"), kHistoryPath, RestReply::failure(2227, "expired"));
        m_store->requestHistoryIfAuthenticated(true);
        waitForLoads();
        QVERIFY(m_store->historyLoadFailed());
        // The failed load is flagged, and the manager is no longer authenticated afterwards.
        QVERIFY(!m_manager->isAuthenticated());
    }
};

// Runs the tests under a core application without a GUI, which is enough for the event loop the
// QTRY macros need.
QTEST_GUILESS_MAIN(TestConversationHistoryService)
#include "tst_conversation_history_service.moc"
