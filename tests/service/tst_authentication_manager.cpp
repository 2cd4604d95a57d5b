// The account manager against the local service: sign-in end to end, the
// session lifetime, character instances and device identity, the sign-in gate
// and the service facade with its sign-out rule.
#include "AwaitResult.h"
#include "ContentRoutes.h"
#include "SignedInAccount.h"
#include "TestSupport.h"
#include "common/NotificationNames.h"
#include "l10n/L10nKey.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Preferences.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using hushwend::local::RestReply;
using hushwend::test::awaitResult;
using hushwend::test::failureOf;
using hushwend::test::SignedInAccount;

namespace {
// Route of the instance list; tests script replies on it to fail the fetch or choose the
// instances, and count the requests made to it.
const QString kInstancesPath = QStringLiteral("/user/getAllUserVirtualHdInstanceInfos");
// Preference key of the chosen character; Preferences::standard() lasts across slots, so init
// removes it and several tests check that a sign-out removes it too.
const QString kSelected = QStringLiteral("quorril.selectedCharacter");

// Filled by captureMessage only while that handler is installed, so signInEndToEnd sees just the
// messages logged during sign-in.
QStringList s_messages;
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_messages.append(message);
}
} // namespace

// Each slot gets its own temporary folder, local account and notification center from init;
// m_home, set up once in initTestCase, lasts for the whole run.
class TestAuthenticationManager : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SignedInAccount> m_account;
    std::unique_ptr<NotificationCenter> m_center;
    // Number of quorrilDidSignOut posts seen on m_center since init set it back to zero.
    int m_signOuts = 0;

    // Copies the account's options but swaps in the test's center, so the manager's sign-outs
    // reach m_signOuts; each call builds a new manager that reads the session file again on start.
    std::unique_ptr<AuthenticationManager> makeManager()
    {
        auto options = m_account->options();
        options.center = m_center.get();
        return std::make_unique<AuthenticationManager>(options);
    }

    // Where the store keeps the sealed session: a file in the application-identifier folder under
    // the slot's temporary folder.
    QString sessionFile() const
    {
        return QDir(m_dir->path()).filePath(EncryptedSessionStore::applicationIdentifier() +
                                            QStringLiteral("/authentication-session.v1.enc"));
    }

    // A store on the same folder and machine identity the manager uses; it seeds sessions before a
    // manager starts and reads back what a manager saved.
    EncryptedSessionStore storeForTest()
    {
        return EncryptedSessionStore({m_dir->path(), QString::fromLatin1(SignedInAccount::machineIdentity), {}});
    }

    // Gives an empty array when the file cannot be opened, so a missing file never compares equal
    // to sealed content.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // An empty id leaves instanceId unset; the imei is kept exactly as given, blanks and spaces
    // included, so tests control the raw values the manager sees.
    static VirtualCharacterInfo instance(const QString &serial, std::optional<QString> imei, const QString &id = {})
    {
        VirtualCharacterInfo info;
        info.serialNumber = serial;
        info.imei = std::move(imei);
        if (!id.isEmpty())
            info.instanceId = id;
        return info;
    }

    // A successful reply whose body is the JSON array of the given infos, in the shape the
    // instance route returns.
    static RestReply instancesReply(const QList<VirtualCharacterInfo> &infos)
    {
        QJsonArray array;
        for (const auto &info : infos)
            array.append(info.toJson());
        return RestReply::success(array);
    }

private Q_SLOTS:
    // m_home belongs to the test object, so the isolated user folders last for every slot.
    void initTestCase() { hushwend::test::isolateUserFolders(m_home); }

    // Order matters: the folder comes first, then the account started on it, then a center with
    // the counting observer, so any manager made later has a running service and a counted
    // sign-out.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_account = std::make_unique<SignedInAccount>(m_dir->path());
        QVERIFY(m_account->start());
        m_center = std::make_unique<NotificationCenter>();
        m_signOuts = 0;
        // A null sender means posts from any sender are counted.
        m_center->addObserver(NotificationNames::quorrilDidSignOut, nullptr, [this](const Notification &) { ++m_signOuts; });
        // Preferences outlive a slot, so a choice left over from an earlier test is dropped here.
        Preferences::standard().remove(kSelected);
    }

    // Covers the whole path: the gate asks for the panel once and parks the action, sign-in loads
    // two instances and seals a 0600 file, the action runs once on resume, and a second manager
    // restores everything from the file.
    void signInEndToEnd()
    {
        auto manager = makeManager();
        QVERIFY(!manager->isAuthenticated());
        int requested = 0;
        int ran = 0;
        manager->setOnAuthenticationRequired([&] { ++requested; });
        // Signed out, the gate calls the required-authentication callback once and keeps the
        // action instead of running it.
        manager->requireAuthentication(PetCharacter::aldricVenn, [&] { ++ran; });
        QCOMPARE(requested, 1);
        QCOMPARE(ran, 0);

        s_messages.clear();
        // The handler is swapped in only around signIn and restored right after, so other logging
        // is not captured.
        const auto previousHandler = qInstallMessageHandler(captureMessage);
        const auto result = m_account->signIn(*manager, QStringLiteral("sage@example.com"));
        qInstallMessageHandler(previousHandler);
        QVERIFY(!result.warningKey);
        QVERIFY(manager->isAuthenticated());
        QCOMPARE(manager->email(), QStringLiteral("sage@example.com"));
        QCOMPARE(manager->virtualCharacterInfos().size(), 2);
        QCOMPARE(manager->normalizedCurrentCharacterIMEI(), std::optional<QString>("860000000000108"));
        // The sealed session is readable and writable by its owner only.
        QCOMPARE(hushwend::test::posixMode(sessionFile()), 0600);
        for (const QString &message : s_messages)
            QVERIFY2(!message.contains("sage@example.com"), qPrintable(message));

        QCOMPARE(ran, 0); // a sign-in alone does not run the action
        // The second resume does nothing; the action is dropped after its first run, so ran ends
        // at one.
        manager->resumePendingAction();
        manager->resumePendingAction();
        QCOMPARE(ran, 1);

        // A new manager finds the session in the file.
        Preferences::standard().setString(kSelected, QStringLiteral("aldricVenn"));
        // The selection is stored before this manager starts, so its current instance resolves to
        // aldricVenn's KXRVO104, while corwinThale still maps to KXRVO108.
        auto restored = makeManager();
        QVERIFY(restored->isAuthenticated());
        QCOMPARE(restored->email(), QStringLiteral("sage@example.com"));
        QCOMPARE(restored->virtualCharacterInfos(), manager->virtualCharacterInfos());
        QCOMPARE(restored->sessionLoginDate(), manager->sessionLoginDate());
        QCOMPARE(restored->currentCharacterInfo()->serialNumber, QStringLiteral("KXRVO104"));
        QCOMPARE(restored->characterInfo(PetCharacter::corwinThale)->serialNumber, QStringLiteral("KXRVO108"));
    }

    // Boundary rows: one second short of the lifetime keeps the session, exactly the lifetime
    // drops it, and a login an hour ahead of the clock still counts as signed in.
    void sessionLifetime_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("30 days minus one second") << AuthenticationManager::sessionLifetimeSeconds - 1 << true;
        QTest::newRow("exactly 30 days") << AuthenticationManager::sessionLifetimeSeconds << false;
        QTest::newRow("a login date in the future") << qint64(-3600) << true;
    }

    void sessionLifetime()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, signedIn);
        // The age is measured back from the account's clock, which tests move by hand, so the
        // boundary comparison is exact.
        const QDateTime loginDate = m_account->clock.now().addSecs(-ageSeconds);
        // The seeded session has only the KXRVO108 instance, so aldricVenn has none even while
        // signed in.
        storeForTest().save({"t", "a@b.cd", loginDate, {instance("KXRVO108", "1")}});
        Preferences::standard().setString(kSelected, QStringLiteral("aldricVenn"));
        auto manager = makeManager();
        QCOMPARE(manager->isAuthenticated(), signedIn);
        // An expired session is dropped at start: its file is deleted and the selected character
        // forgotten.
        QCOMPARE(QFile::exists(sessionFile()), signedIn);
        QCOMPARE(Preferences::standard().contains(kSelected), signedIn);
        QVERIFY(!manager->currentCharacterInfo()); // aldricVenn has no instance; none when signed out
    }

    // OpenSSL with a configuration that loads no cipher, as a broken
    // installation of it does: the session cannot be read now, but the file
    // is no worse for it and is kept for a start that can read it.
    void brokenCryptoKeepsTheSessionFile()
    {
        // A valid session is sealed first, and its bytes are kept to prove the child leaves the
        // file untouched.
        storeForTest().save({"t", "a@b.cd", m_account->clock.now(), {}});
        const QByteArray sealed = readAll(sessionFile());
        const QString configuration = m_dir->filePath("openssl-without-ciphers.cnf");
        QFile file(configuration);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Only the null provider is activated, and the child picks this file up through
        // OPENSSL_CONF below.
        file.write("openssl_conf = init\n[init]\nproviders = providers\n[providers]\nnull = null\n[null]\nactivate = 1\n");
        file.close();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("OPENSSL_CONF", configuration);
        environment.insert("HUSHWEND_TEST_SESSION_DIR", m_dir->path());
        child.setProcessEnvironment(environment);
        // Runs this same test binary with only the startWithBrokenCrypto slot;
        // HUSHWEND_TEST_SESSION_DIR points it at this slot's folder.
        child.start(QCoreApplication::applicationFilePath(), {"startWithBrokenCrypto"});
        // The child gets up to 60 seconds to finish.
        QVERIFY(child.waitForFinished(60000));
        // On failure, the child's standard output, its own test report, becomes the message.
        QVERIFY2(child.exitCode() == 0, child.readAllStandardOutput().constData());
        // The child's failed load left the file byte for byte as it was.
        QCOMPARE(readAll(sessionFile()), sealed);
        // A manager in this process, where the crypto library works, still reads the kept session.
        QVERIFY(makeManager()->isAuthenticated());
    }

    // The start of the program in brokenCryptoKeepsTheSessionFile.
    void startWithBrokenCrypto()
    {
        // In a normal run this variable is unset and the slot skips itself.
        const QString folder = qEnvironmentVariable("HUSHWEND_TEST_SESSION_DIR");
        if (folder.isEmpty())
            QSKIP("the child of brokenCryptoKeepsTheSessionFile");
        auto options = m_account->options();
        // The child's init made its own empty folder, so the base directory is pointed at the
        // parent's folder instead.
        options.session.baseDirectory = folder;
        options.center = m_center.get();
        // Two loads follow, the manager's start and loadWithStatus, so two critical messages are
        // expected; QTest fails the slot if they do not appear.
        for (int load = 0; load < 2; ++load)
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("crypto library"));
        AuthenticationManager manager(options);
        QVERIFY(!manager.isAuthenticated());
        // The store reports cryptoUnavailable for this load rather than another status.
        QCOMPARE(EncryptedSessionStore(options.session).loadWithStatus().status,
                 EncryptedSessionStore::LoadStatus::cryptoUnavailable);
    }

    // With no session at start, the leftover character and e-mail preferences are removed, but no
    // sign-out notification is posted.
    void startWithoutSessionForgetsTheCharacter()
    {
        Preferences::standard().setString(kSelected, QStringLiteral("aldricVenn"));
        Preferences::standard().setString(QStringLiteral("quorril.auth.email"), QStringLiteral("old"));
        auto manager = makeManager();
        QVERIFY(!manager->isAuthenticated());
        QVERIFY(!Preferences::standard().contains(kSelected));
        QVERIFY(!Preferences::standard().contains(QStringLiteral("quorril.auth.email")));
        QCOMPARE(m_signOuts, 0);
    }

    void instancesAndDeviceIdentity()
    {
        // Two instances share serial KXRVO108 and the first has an IMEI of spaces; the third has
        // an empty serial.
        storeForTest().save({"t", "a@b.cd", m_account->clock.now(),
                             {instance("KXRVO108", "   ", "first"), instance("KXRVO108", "999", "second"),
                              instance("", "5")}});
        auto manager = makeManager();
        // With a duplicated serial, the first entry in the list is the one the character gets.
        QCOMPARE(manager->characterInfo(PetCharacter::corwinThale)->instanceId, std::optional<QString>("first"));
        QVERIFY(!manager->characterInfo(PetCharacter::aldricVenn));
        QVERIFY(manager->currentCharacterInfo());
        QVERIFY2(!manager->normalizedCurrentCharacterIMEI(), "an imei of spaces is no identity");
    }

    void failedInstanceFetchSignsInWithAWarning()
    {
        auto manager = makeManager();
        // The instance list answers HTTP 503 during this sign-in.
        m_account->service.scriptReply("GET", kInstancesPath, RestReply::http(503));
        const auto result = m_account->signIn(*manager);
        // A failed instance fetch still completes the sign-in, with the character-sync warning key
        // and an empty instance list.
        QCOMPARE(result.warningKey, std::optional(L10nKey::authCharacterSyncWarning));
        QVERIFY(manager->isAuthenticated());
        QVERIFY(manager->virtualCharacterInfos().isEmpty());
        const auto loginDate = manager->sessionLoginDate();

        // A day later the refresh fills in both instances and saves them, while the stored login
        // date stays the original one, so the session lifetime is not restarted.
        m_account->clock.advance(std::chrono::hours(24));
        awaitResult(manager->refreshCharacterInfos());
        QCOMPARE(manager->virtualCharacterInfos().size(), 2);
        QVERIFY(manager->currentCharacterInfo());
        QCOMPARE(storeForTest().load()->loginDate, *loginDate);
        QCOMPARE(storeForTest().load()->virtualCharacterInfos.size(), 2);
    }

    void instanceFetchRejectedSignsOut()
    {
        auto manager = makeManager();
        // Unlike the HTTP 503 above, this service-code rejection makes signIn throw, posts one
        // sign-out and deletes the session file.
        m_account->service.scriptReply("GET", kInstancesPath, RestReply::failure(2227, "expired"));
        QVERIFY_THROWS_EXCEPTION(AppAPIError, m_account->signIn(*manager));
        QVERIFY(!manager->isAuthenticated());
        QCOMPARE(m_signOuts, 1);
        QVERIFY(!QFile::exists(sessionFile()));
    }

    void unsavableSessionFailsTheSignIn()
    {
        // A plain file takes the place of the session folder, so the store cannot create it and
        // saving fails.
        QFile blocker(m_dir->filePath(EncryptedSessionStore::applicationIdentifier()));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the session folder belongs
        blocker.close();
        auto manager = makeManager();
        int changes = 0;
        // The count stays at zero only if the manager never reported itself signed in before the
        // save failed.
        connect(manager.get(), &AuthenticationManager::isAuthenticatedChanged, this, [&] { ++changes; });
        QVERIFY_THROWS_EXCEPTION(AuthenticationStorageError, m_account->signIn(*manager));
        QVERIFY(!manager->isAuthenticated());
        QCOMPARE(changes, 0);
    }

    void wrongCodeAndTheServiceCodes()
    {
        auto manager = makeManager();
        // A code is sent first so the login meets a live challenge; the wrong code comes back as
        // serverCode(2212), with no sign-out.
        awaitResult(manager->sendOTP(QStringLiteral("sage@example.com")));
        const auto error = failureOf<AppAPIError>(manager->login(QStringLiteral("sage@example.com"), QStringLiteral("000000x")));
        QCOMPARE(error, std::optional(AppAPIError::serverCode(2212)));
        QVERIFY(!manager->isAuthenticated());
        QCOMPARE(m_signOuts, 0);
    }

    void missingSessionFileSignsOutOnTheNextRequest()
    {
        auto manager = makeManager();
        m_account->signIn(*manager);
        // The file is removed behind the manager's back while it still believes it is signed in.
        QFile::remove(sessionFile());
        m_account->service.clearReceived();
        // The next authenticated request finds no token and fails with missingToken before
        // anything is sent, then signs out once.
        const auto error = failureOf<AppAPIError>(manager->fetchChatHistoryPage("860000000000108", m_account->clock.now(), 1));
        QCOMPARE(error->kind(), AppAPIError::Kind::missingToken);
        QVERIFY(m_account->service.receivedRequests().isEmpty());
        QVERIFY(!manager->isAuthenticated());
        QCOMPARE(m_signOuts, 1);
    }

    void undeletableSessionFileIsNotUsedAfterSignOut()
    {
        auto manager = makeManager();
        m_account->signIn(*manager);
        // The immutable flag keeps the file from being deleted; where chattr cannot set it, the
        // slot is skipped.
        if (QProcess::execute(QStringLiteral("chattr"), {"+i", sessionFile()}) != 0)
            QSKIP("cannot make the session file undeletable here");
        manager->clearSession();
        const bool stillThere = QFile::exists(sessionFile());
        // The flag is cleared before any check, so the temporary folder can still remove the file.
        QProcess::execute(QStringLiteral("chattr"), {"-i", sessionFile()});
        QVERIFY(stillThere);
        m_account->service.clearReceived();
        // Although the file survived, the client finds no token and sends nothing, so the
        // in-memory sign-out wins over what is left on disk.
        const auto error = failureOf<AppAPIError>(manager->apiClient().request<QList<VirtualCharacterInfo>>(
            kInstancesPath, "GET", {}, true));
        QCOMPARE(error->kind(), AppAPIError::Kind::missingToken);
        QVERIFY(m_account->service.receivedRequests().isEmpty());
    }

    // Each clearSession posts a sign-out, even when already signed out, and the parked action is
    // dropped without running.
    void clearSessionTwicePostsTwice()
    {
        auto manager = makeManager();
        m_account->signIn(*manager);
        int pendingRan = 0;
        manager->setPendingAction([&] { ++pendingRan; });
        manager->clearSession();
        manager->clearSession();
        QCOMPARE(m_signOuts, 2);
        QVERIFY(!manager->hasPendingAction());
        QVERIFY(manager->email().isEmpty() && manager->virtualCharacterInfos().isEmpty());
        QCOMPARE(pendingRan, 0);
    }

    // An action parked with no listener is kept, and a later requireAuthentication replaces it,
    // which is why ran1 stays at zero.
    void gate()
    {
        auto manager = makeManager();
        int ran1 = 0, ran2 = 0;
        manager->requireAuthentication([&] { ++ran1; }); // nobody listens yet: parked silently
        QVERIFY(manager->hasPendingAction());
        int requested = 0;
        manager->setOnAuthenticationRequired([&] {
            ++requested;
            // Checked inside the callback, this shows the action is stored before the panel is
            // asked for.
            QVERIFY(manager->hasPendingAction()); // stored before the panel is asked for
        });
        manager->requireAuthentication([&] { ++ran2; });
        QCOMPARE(requested, 1);
        manager->resumePendingAction(); // signed out: stays pending
        QVERIFY(manager->hasPendingAction());
        m_account->signIn(*manager);
        // After sign-in, resuming runs only the most recently parked action.
        manager->resumePendingAction();
        QCOMPARE(ran1, 0);
        QCOMPARE(ran2, 1);

        // Signed in with the instance: runs at once, no panel.
        int now = 0;
        // The account has corwinThale's instance, so the action runs at once and the panel count
        // stays at one.
        manager->requireAuthentication(PetCharacter::corwinThale, [&] { ++now; });
        QCOMPARE(now, 1);
        QCOMPARE(requested, 1);
    }

    // The account holds only KXRVO108; requiring aldricVenn signs it out, clears the selection,
    // asks for the panel and parks the action.
    void gateSignsOutAnAccountWithoutTheCharacter()
    {
        m_account->service.scriptReply("GET", kInstancesPath, instancesReply({instance("KXRVO108", "8")}));
        auto manager = makeManager();
        m_account->signIn(*manager);
        Preferences::standard().setString(kSelected, QStringLiteral("corwinThale"));
        int requested = 0, ran = 0;
        manager->setOnAuthenticationRequired([&] { ++requested; });
        manager->requireAuthentication(PetCharacter::aldricVenn, [&] { ++ran; });
        QVERIFY(!manager->isAuthenticated());
        QCOMPARE(m_signOuts, 1);
        QVERIFY(!Preferences::standard().contains(kSelected));
        QCOMPARE(requested, 1);
        QVERIFY(manager->hasPendingAction());
        QCOMPARE(ran, 0);
    }

    // Rows: English with no themes takes one request; Chinese returns 5 themes from one request of
    // type 1; English with 450 themes takes three pages of 200 (200 + 200 + 50) of type 101.
    void meditationThemesPaging_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("themes");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("type");
        QTest::newRow("English, none") << int(AppLanguage::english) << 0 << 1 << 101;
        QTest::newRow("Chinese, canned") << int(AppLanguage::chinese) << 5 << 1 << 1;
        QTest::newRow("English, 450") << int(AppLanguage::english) << 450 << 3 << 101;
    }

    void meditationThemesPaging()
    {
        QFETCH(int, language);
        QFETCH(int, themes);
        QFETCH(int, requests);
        QFETCH(int, type);
        auto manager = makeManager();
        m_account->signIn(*manager);
        // Tells the local service how many themes to serve for this run.
        m_account->service.state().insert(hushwend::local::Content::meditationThemeCountKey, themes);
        const QString path = QStringLiteral("/ai/agent/listMeditationGuidancesByMeditationType");
        const auto list = awaitResult(manager->fetchMeditationGuidances(AppLanguage(AppLanguage::Value(language))));
        QCOMPARE(list.size(), themes);
        const auto received = m_account->service.receivedRequests(path);
        QCOMPARE(received.size(), requests);
        for (int i = 0; i < requests; ++i) {
            // Pages are numbered from 1, and each request asks for 200.
            QCOMPARE(received.at(i).jsonBody(), (QJsonObject{{"guidanceMeditationType", type}, {"page", i + 1}, {"pageSize", 200}}));
        }
    }

    void meditationThemesStopAtAnEmptyPageAndSignOutOnRejection()
    {
        auto manager = makeManager();
        m_account->signIn(*manager);
        const QString path = QStringLiteral("/ai/agent/listMeditationGuidancesByMeditationType");
        QJsonArray full;
        for (int i = 0; i < 200; ++i)
            full.append(QJsonObject{{"id", i}});
        const auto page = [](const QJsonArray &guidances) {
            return RestReply::success(QJsonObject{{"guidances", guidances}, {"totalCount", 450}, {"currentPage", 1},
                                                  {"pageSize", 200}, {"guidanceMeditationType", 101}});
        };
        m_account->service.scriptReply("POST", path, page(full));
        m_account->service.scriptReply("POST", path, page({}));
        // An empty second page ends the paging at 200, even though totalCount says 450.
        QCOMPARE(awaitResult(manager->fetchMeditationGuidances(AppLanguage::english)).size(), 200);

        m_account->service.scriptReply("POST", path, page(full));
        // An HTTP 401 on the second page fails the whole fetch and signs out.
        m_account->service.scriptReply("POST", path, RestReply::http(401));
        QCOMPARE(failureOf<AppAPIError>(manager->fetchMeditationGuidances(AppLanguage::english))->kind(),
                 AppAPIError::Kind::authenticationRequired);
        QVERIFY(!manager->isAuthenticated());
    }

    void music()
    {
        auto manager = makeManager();
        const QString path = QStringLiteral("/ai/agent/skipToNextMusicAndPlay");
        // Signed out, the call fails with authenticationRequired and posts no sign-out, since
        // there was no session to end.
        QCOMPARE(failureOf<AppAPIError>(manager->skipToNextMusicAndPlay(PetCharacter::corwinThale, 0))->kind(),
                 AppAPIError::Kind::authenticationRequired);
        QCOMPARE(m_signOuts, 0);

        // corwinThale's instance has IMEI " 108 " and aldricVenn's has an empty one.
        m_account->service.scriptReply("GET", kInstancesPath,
                                       instancesReply({instance("KXRVO108", " 108 "), instance("KXRVO104", "")}));
        m_account->signIn(*manager);
        // An empty IMEI fails with missingDeviceIdentifier before any request, and the session
        // stays.
        QCOMPARE(failureOf<AppAPIError>(manager->skipToNextMusicAndPlay(PetCharacter::aldricVenn, 0))->kind(),
                 AppAPIError::Kind::missingDeviceIdentifier);
        QVERIFY(m_account->service.receivedRequests(path).isEmpty());
        QVERIFY(manager->isAuthenticated());

        const auto response = awaitResult(manager->skipToNextMusicAndPlay(PetCharacter::corwinThale, 1));
        QVERIFY(response.nextUrl);
        // The device id goes out as stored, spaces included.
        QCOMPARE(m_account->service.receivedRequests(path).value(0).jsonBody(),
                 (QJsonObject{{"deviceId", " 108 "}, {"opusVoiceChatRequestType", 7}, {"roleName", "zavuri_priest"},
                              {"audioQueryType", 1}}));
    }

    void imageRejectionSignsOut()
    {
        auto manager = makeManager();
        // Signed out, the image call fails without a sign-out; signed in, it succeeds; a service
        // rejection on the image route then signs out once.
        QCOMPARE(failureOf<AppAPIError>(manager->fetchZavuriConversationImage(ZavuriConversationImageKind::dailyAlmanac, "1"))->kind(),
                 AppAPIError::Kind::authenticationRequired);
        QCOMPARE(m_signOuts, 0);
        m_account->signIn(*manager);
        const auto info = awaitResult(manager->fetchZavuriConversationImage(ZavuriConversationImageKind::dailyAlmanac,
                                                                            "860000000000108"));
        QVERIFY(info.imageURL);
        m_account->service.scriptReply("GET", "/ai/agent/getZavuriDailyAlmanacImage", RestReply::failure(2227, "x"));
        QCOMPARE(failureOf<AppAPIError>(manager->fetchZavuriConversationImage(ZavuriConversationImageKind::dailyAlmanac, "1"))->kind(),
                 AppAPIError::Kind::authenticationRequired);
        QVERIFY(!manager->isAuthenticated());
        QCOMPARE(m_signOuts, 1);
    }

    void chatHistoryPages()
    {
        auto manager = makeManager();
        m_account->signIn(*manager);
        // One fixed snapshot for all three pages, so every page queries the same cut-off.
        const QDateTime snapshot = QDateTime::currentDateTime();
        int items = 0;
        for (int page = 1; page <= 3; ++page) {
            const auto received = awaitResult(manager->fetchChatHistoryPage("860000000000108", snapshot, page));
            QCOMPARE(received.totalCount, std::optional<qint64>(23));
            if (page == 1)
                QCOMPARE(received.history.first().assistantMessage, std::optional<QString>("Answer 23"));
            items += received.history.size();
        }
        QCOMPARE(items, 23);
    }

    void deviceIdentityResolution()
    {
        auto manager = makeManager();
        // Signed out: the refresh finds no token and signs out once more.
        QCOMPARE(awaitResult(manager->currentDeviceIMEI()), std::nullopt);
        // The count reaches one even though the manager never signed in.
        QCOMPARE(m_signOuts, 1);

        // The sign-in gets an empty instance list, so there is no current instance until
        // currentDeviceIMEI fetches the list.
        m_account->service.scriptReply("GET", kInstancesPath, instancesReply({}));
        m_account->signIn(*manager);
        QVERIFY(!manager->currentCharacterInfo());
        m_account->service.clearReceived();
        // That call fetches the list once and finds the device identity.
        QCOMPARE(awaitResult(manager->currentDeviceIMEI()), std::optional<QString>("860000000000108"));
        QCOMPARE(m_account->service.receivedRequests(kInstancesPath).size(), 1);
        // The second call sends no further request, so the result is kept after the first fetch.
        QCOMPARE(awaitResult(manager->currentDeviceIMEI()), std::optional<QString>("860000000000108"));
        QCOMPARE(m_account->service.receivedRequests(kInstancesPath).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAuthenticationManager)
#include "tst_authentication_manager.moc"
