/*
 * Tests the update path: version comparison, decoding of the version service's replies, the API
 * client against a local REST service, and the manager's phases through checking, downloading,
 * presenting, installing and failing. Most tests use one LocalService, started in initTestCase and
 * reset in init, whose stored version record decides what is offered. ScriptedHttpServer instances
 * hold replies until releaseAll, so tests can act while a request is in flight. UpdateFixture
 * builds managers with a real installer over packages signed by UpdatePackageFixture, and
 * HeldInstaller is used where only the manager's phases matter. A ManualClock drives the periodic
 * checks.
 */
#include "update/AppUpdateAPIClient.h"
#include "update/AppUpdateHandOver.h"
#include "update/AppUpdateManager.h"
#include "update/AppVersion.h"
#include "ManualClock.h"
#include "foundation/Preferences.h"

#include "LocalService.h"
#include "ScriptedHttpServer.h"
#include "AwaitResult.h"
#include "TestSupport.h"
#include "UpdatePackageFixture.h"
#include "UpdateRoutes.h"

#include <QCoro/QCoroSignal>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

using namespace quorril;
using namespace std::chrono_literals;
using hushwend::local::LocalService;
using hushwend::local::RestReply;
using hushwend::local::offerUpdate;
using namespace hushwend::test;

namespace {

// Path of the version check under the service's REST base. receivedRequests counts calls by this
// path.
const QString versionPath = QStringLiteral("/config/getVersion");

// Builds the data record that offers a version. The link defaults to an https URL, and isUpdate is
// always true.
QJsonObject release(const QString &version, bool force = false, const QString &link = "https://example.org/h.zip")
{
    return {{"version", version}, {"link", link}, {"content", "notes"}, {"isUpdate", true}, {"isForceUpdate", force}};
}

// The error a version reply decodes to, or installationFailed/-1 when it decodes to a release.
AppUpdateError errorOf(const QByteArray &body)
{
    try {
        AppUpdateAPIClient::decodeResponse(body);
    } catch (const AppUpdateError &error) {
        return error;
    }
    // Reached only when decoding does not throw. The rows that expect a record do not call this.
    return AppUpdateError{AppUpdateError::Kind::installationFailed, -1};
}

// A manager with a real installer that trusts the tests' key and keeps its
// workspaces in a folder of the test's own.
struct UpdateFixture {
    // Preferences are built from an empty QString. Tests may still change configuration before
    // calling makeManager, which hands it to the installer.
    explicit UpdateFixture(LocalService &service) : service(service), preferences(QString())
    {
        configuration.workspaceRoot = workspaces.filePath("updates");
        configuration.publicKey = testPublicKey();
    }
    std::unique_ptr<AppUpdateManager> makeManager()
    {
        // Each manager gets a fresh client and installer but shares the fixture's preferences and
        // clock, so a second manager sees what the first one saved, as after a restart.
        auto manager = std::make_unique<AppUpdateManager>(std::make_unique<AppUpdateAPIClient>(service.restBaseUrl()),
                                                          std::make_unique<AppUpdateInstaller>(configuration, clock),
                                                          preferences, clock);
        // The callbacks only count, which lets tests wait on the counts with QTRY.
        manager->onPresentationRequired = [this] { ++presentations; };
        manager->onPreparationFailed = [this] { ++failures; };
        manager->onTerminationRequested = [this] { ++terminations; };
        return manager;
    }
    LocalService &service;
    Preferences preferences;
    ManualClock clock;
    QTemporaryDir workspaces;
    AppUpdateInstaller::Configuration configuration;
    int presentations = 0;
    int failures = 0;
    int terminations = 0;
};

// Downloads and verifies at once; starting the installer waits until the test lets it go.
class InstallerStart : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void released();
};

// Download and preparation return fixed paths without touching the disk. launchInstaller suspends
// until start emits released, so the test decides when the installer has started.
class HeldInstaller final : public AppUpdateInstalling {
public:
    QCoro::Task<DownloadedAppUpdate> download(AppUpdateInfo, AppUpdateDownloadProgress) override
    {
        co_return DownloadedAppUpdate{"/w/update.zip", "/w"};
    }
    QCoro::Task<std::optional<RecoveredAppUpdate>> recoverPendingUpdate(std::optional<QString>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<PreparedAppUpdate> prepare(DownloadedAppUpdate, QString) override
    {
        co_return PreparedAppUpdate{"/w/expanded/Hushwend", "/w"};
    }
    QCoro::Task<void> launchInstaller(PreparedAppUpdate) override
    {
        co_await qCoro(&start, &InstallerStart::released);
    }
    InstallerStart start;
};

// What reaches the manager while an update is being installed.
enum class InstallTimeRequest { updateAction, confirmation, versionCheck, checkAnsweredLate, periodicCheck, recovery };

} // namespace

// Lets QTest data columns hold InstallTimeRequest.
Q_DECLARE_METATYPE(InstallTimeRequest)

class TestAppUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // 1.9 is the running version: the client sends it, and offered versions are compared
        // against it.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.9"));
        QVERIFY(m_service.start());
    }

    // Clears the scripts, the request log and the stored version and package, so each test starts
    // with nothing offered.
    void init()
    {
        m_service.clearScripts();
        m_service.clearReceived();
        m_service.state().remove(QStringLiteral("version"));
        m_service.state().remove(QStringLiteral("updatePackage"));
    }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("trailing zeros") << "1.2" << "1.2.0.0" << 0;
        QTest::newRow("numeric not textual") << "1.10" << "1.9" << 1;
        QTest::newRow("shorter but newer") << "2" << "1.99.99" << 1;
        QTest::newRow("pre-release before its release") << "2.0.0-rc1" << "2.0.0" << -1;
        QTest::newRow("pre-release after the release before") << "2.0.0-rc1" << "1.9" << 1;
        QTest::newRow("pre-releases by their numbers") << "2.0-rc2" << "2.0-rc10" << -1;
        QTest::newRow("pre-releases by their words") << "2.0-beta.2" << "2.0-rc.1" << -1;
        QTest::newRow("numbers before words") << "2.0-1" << "2.0-alpha" << -1;
        QTest::newRow("longer tag after its start") << "2.0-rc" << "2.0-rc.1" << -1;
        QTest::newRow("build data ignored") << "2.0-rc1+linux" << "2.0-rc1" << 0;
        QTest::newRow("letters without a dash ignored") << "1.2a" << "1.2" << 0;
        // Leading letters make the piece zero, so b2 reads as 0 and is older than 1.
        QTest::newRow("letters lead to zero") << "b2" << "1" << -1;
        QTest::newRow("empty pieces dropped") << "1..2" << "1.2" << 0;
        // A piece too large to read as a number counts as zero, so this version equals 0.1.
        QTest::newRow("overflow counts zero") << "99999999999999999999.1" << "0.1" << 0;
        QTest::newRow("non-ascii digits count zero") << "١.5" << "0.5" << 0;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(AppVersion::compare(a, b), expected);
        // Each row is checked both ways, so compare must be antisymmetric: 1.10 against 1.9 gives
        // 1, and 1.9 against 1.10 gives -1.
        QCOMPARE(AppVersion::compare(b, a), -expected);
    }

    void decodeReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("kind"); // -1: a record
        QTest::addColumn<bool>("isValidUpdate");
        const int record = -1;
        const int invalid = int(AppUpdateError::Kind::invalidResponse);
        // A reply with no data or with null data decodes to a record that is not a valid update,
        // not to an error.
        QTest::newRow("no data") << QByteArray("{\"code\":1}") << record << false;
        QTest::newRow("null data") << QByteArray("{\"code\":1,\"data\":null,\"msg\":\"ok\"}") << record << false;
        QTest::newRow("newer https") << QByteArray("{\"code\":1,\"data\":{\"version\":\"1.10\",\"link\":\"https://h.example/p.zip\",\"isUpdate\":true}}") << record << true;
        QTest::newRow("capital scheme") << QByteArray("{\"code\":1,\"data\":{\"version\":\"2\",\"link\":\"HTTPS://h.example/p.zip\",\"isUpdate\":true}}") << record << true;
        // Only https links, in any letter case, make a valid update. Plain http or a missing
        // scheme give a record that is not one.
        QTest::newRow("plain http") << QByteArray("{\"code\":1,\"data\":{\"version\":\"2\",\"link\":\"http://h.example/p.zip\",\"isUpdate\":true}}") << record << false;
        QTest::newRow("no scheme") << QByteArray("{\"code\":1,\"data\":{\"version\":\"2\",\"link\":\"h.example/p.zip\",\"isUpdate\":true}}") << record << false;
        QTest::newRow("empty link") << QByteArray("{\"code\":1,\"data\":{\"version\":\"2\",\"link\":\"\",\"isUpdate\":true}}") << record << false;
        // 1.9.0 equals the running 1.9, so it is not an update.
        QTest::newRow("same version") << QByteArray("{\"code\":1,\"data\":{\"version\":\"1.9.0\",\"link\":\"https://h.example/p.zip\",\"isUpdate\":true}}") << record << false;
        QTest::newRow("update flag off") << QByteArray("{\"code\":1,\"data\":{\"version\":\"2\",\"link\":\"https://h.example/p.zip\"}}") << record << false;
        // A link that does not parse is an invalid response, not merely an invalid update.
        QTest::newRow("link does not parse") << QByteArray("{\"code\":1,\"data\":{\"version\":\"2\",\"link\":\"https://exa mple.org/%zz\",\"isUpdate\":true}}") << invalid << false;
        QTest::newRow("version as number") << QByteArray("{\"code\":1,\"data\":{\"version\":2}}") << invalid << false;
        QTest::newRow("flag as text") << QByteArray("{\"code\":1,\"data\":{\"isUpdate\":\"true\"}}") << invalid << false;
        QTest::newRow("code as text") << QByteArray("{\"code\":\"1\"}") << invalid << false;
        QTest::newRow("code missing") << QByteArray("{\"data\":null}") << invalid << false;
        QTest::newRow("fractional code") << QByteArray("{\"code\":1.5}") << invalid << false;
        QTest::newRow("message as number") << QByteArray("{\"code\":1,\"msg\":0}") << invalid << false;
        QTest::newRow("data as list") << QByteArray("{\"code\":1,\"data\":[]}") << invalid << false;
        // Malformed data gives invalidResponse even when the code signals failure, so it wins over
        // serverCode.
        QTest::newRow("bad data fails a failing code too") << QByteArray("{\"code\":0,\"data\":{\"link\":7}}") << invalid << false;
        QTest::newRow("not json") << QByteArray("<html>") << invalid << false;
        QTest::newRow("code 0") << QByteArray("{\"code\":0,\"msg\":\"no\"}") << int(AppUpdateError::Kind::serverCode) << false;
        QTest::newRow("expired sign-in code is just a code") << QByteArray("{\"code\":2227}") << int(AppUpdateError::Kind::serverCode) << false;
    }

    void decodeReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, kind);
        QFETCH(bool, isValidUpdate);
        if (kind >= 0) {
            QCOMPARE(int(errorOf(body).kind), kind);
            return;
        }
        QCOMPARE(AppUpdateAPIClient::decodeResponse(body).isValidUpdate(), isValidUpdate);
    }

    void recordSurvivesEncoding()
    {
        // Encoding and decoding give back an equal record, both with a link and without one.
        AppUpdateInfo info{"2.0", QUrl("https://h.example/p.zip"), "notes", true, true};
        QCOMPARE(AppUpdateInfo::fromJsonData(info.toJsonData()), std::optional(info));
        info.link.reset();
        QCOMPARE(AppUpdateInfo::fromJsonData(info.toJsonData()), std::optional(info));
    }

    void checkAgainstTheLocalService()
    {
        AppUpdateAPIClient client(m_service.restBaseUrl());
        // Out of the box the service offers nothing.
        QCOMPARE(await(client.check("1.9")), AppUpdateInfo::noUpdate());
        // Each check sends exactly one GET with these headers and no authorization.
        const auto requests = m_service.receivedRequests(versionPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, "GET");
        QCOMPARE(requests[0].header("os"), "Hushwend-Linux");
        QCOMPARE(requests[0].header("appVersion"), "1.9");
        QCOMPARE(requests[0].header("accept"), "application/json");
        QVERIFY(requests[0].header("authorization").isEmpty());

        m_service.state().insert("version", release("2.0"));
        const AppUpdateInfo offered = await(client.check("1.9"));
        QCOMPARE(offered.version, "2.0");
        QVERIFY(offered.isValidUpdate());

        // A 503 reports httpStatus with that status even though the body carries a success code.
        m_service.scriptReply("GET", versionPath, RestReply::http(503, "{\"code\":1}"));
        QCOMPARE(failureOf<AppUpdateError>(client.check("1.9")), std::optional(AppUpdateError{AppUpdateError::Kind::httpStatus, 503}));
        m_service.scriptReply("GET", versionPath, RestReply::failure(0, "nope"));
        // A failure reply with code 0 surfaces as serverCode 0.
        QCOMPARE(failureOf<AppUpdateError>(client.check("1.9")), std::optional(AppUpdateError{AppUpdateError::Kind::serverCode, 0}));
    }

    void checkWithoutAService()
    {
        // The port is taken and then closed, so nothing listens there and the connection is
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        AppUpdateAPIClient client(QUrl(QStringLiteral("http://127.0.0.1:%1/app-api").arg(port)));
        QCOMPARE(failureOf<AppUpdateError>(client.check("1.9")), std::optional(AppUpdateError{AppUpdateError::Kind::networkUnavailable}));
    }

    void mandatoryUpdateIsRememberedUntilNoLongerOffered()
    {
        // The three managers below share these preferences as successive runs of the program.
        Preferences preferences({});
        ManualClock clock;
        m_service.state().insert("version", release("2.0", true));
        {
            AppUpdateManager manager(std::make_unique<AppUpdateAPIClient>(m_service.restBaseUrl()), preferences, clock);
            const auto update = await(manager.checkForUpdates());
            QVERIFY(update && update->isForceUpdate);
            // The check itself ends in idle. The mandatory update is saved under
            // pendingForcedUpdateKey, so a later start can show it without the network.
            QCOMPARE(manager.phase(), AppUpdateManager::Phase::idle);
            QVERIFY(manager.canStartAvailableUpdate());
            QVERIFY(preferences.contains(AppUpdateManager::pendingForcedUpdateKey));
        }
        {
            // Offline start: the saved mandatory update is restored and a failed check keeps it.
            m_service.scriptReply("GET", versionPath, RestReply::http(500));
            AppUpdateManager manager(std::make_unique<AppUpdateAPIClient>(m_service.restBaseUrl()), preferences, clock);
            QVERIFY(manager.hasAvailableUpdate());
            const auto update = await(manager.checkForUpdates());
            QVERIFY(update && update->version == "2.0");
            QVERIFY(preferences.contains(AppUpdateManager::pendingForcedUpdateKey));

            // An optional update replaces it and is not saved.
            m_service.state().insert("version", release("2.1"));
            QCOMPARE(await(manager.checkForUpdates())->version, "2.1");
            QVERIFY(!preferences.contains(AppUpdateManager::pendingForcedUpdateKey));
        }
        {
            // A saved update that is no longer newer than the running version is dropped at construction.
            AppUpdateInfo stale = *AppUpdateInfo::fromJson(release("1.9.0", true));
            preferences.setData(AppUpdateManager::pendingForcedUpdateKey, stale.toJsonData());
            AppUpdateManager manager(std::make_unique<AppUpdateAPIClient>(m_service.restBaseUrl()), preferences, clock);
            QVERIFY(!manager.hasAvailableUpdate());
            QVERIFY(!preferences.contains(AppUpdateManager::pendingForcedUpdateKey));
        }
    }

    void updateSurvivesBeingReturned()
    {
        // Each check hands out a copy; the manager keeps its own record whole.
        Preferences preferences({});
        ManualClock clock;
        m_service.state().insert("version", release("2.0"));
        AppUpdateManager manager(std::make_unique<AppUpdateAPIClient>(m_service.restBaseUrl()), preferences, clock);
        // Two checks in a row: the second must still find the whole record, link and notes
        // included, after the first returned copy has gone out of scope.
        for (int check = 0; check < 2; ++check) {
            const auto update = await(manager.checkForUpdates());
            QVERIFY(update);
            QCOMPARE(update->version, "2.0");
            QVERIFY(manager.availableUpdate());
            QCOMPARE(manager.availableUpdate()->version, "2.0");
            QCOMPARE(manager.availableUpdate()->content, "notes");
            QCOMPARE(manager.availableUpdate()->link, std::optional<QUrl>(QUrl("https://example.org/h.zip")));
        }
    }

    void periodicChecksEndWithTheirManager()
    {
        // The waiting loop ends with the manager (the leak check sees a frame left behind).
        Preferences preferences({});
        ManualClock clock;
        {
            AppUpdateManager manager(std::make_unique<AppUpdateAPIClient>(m_service.restBaseUrl()), preferences, clock);
            manager.startPeriodicChecks();
        }
        // Posted events are run before and after advancing 6 h, giving a leftover timer every
        // chance to fire. Still no request may reach the service.
        QCoreApplication::sendPostedEvents();
        clock.advance(6h);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(m_service.receivedRequests(versionPath).size(), 0);
    }

    void periodicChecksRunEverySixHoursOnce()
    {
        Preferences preferences({});
        ManualClock clock;
        AppUpdateManager manager(std::make_unique<AppUpdateAPIClient>(m_service.restBaseUrl()), preferences, clock);
        // A second start must not add a second loop, so only one request arrives per period.
        manager.startPeriodicChecks();
        manager.startPeriodicChecks();
        // One second short of six hours nothing is sent. The short wait gives a request time to
        // arrive if one had started.
        clock.advance(6h - 1s);
        // A check that had started would be under way now, its request not yet out.
        QCOMPARE(manager.phase(), AppUpdateManager::Phase::idle);
        QTest::qWait(50);
        QCOMPARE(m_service.receivedRequests(versionPath).size(), 0);
        // The offer is put in place only now, so the first periodic check finds 3.0.
        m_service.state().insert("version", release("3.0"));
        clock.advance(1s);
        QTRY_COMPARE(m_service.receivedRequests(versionPath).size(), 1);
        QTRY_VERIFY(manager.hasAvailableUpdate());
        QTRY_COMPARE(manager.phase(), AppUpdateManager::Phase::idle);
        // The next period sends exactly one more request, and the wait after it confirms that no
        // extra request follows.
        clock.advance(6h);
        QTRY_COMPARE(m_service.receivedRequests(versionPath).size(), 2);
        QTest::qWait(50);
        QCOMPARE(m_service.receivedRequests(versionPath).size(), 2);
    }

    // A manager built without an installer must fail the preparation and report it exactly once.
    void preparationWithoutInstallerReportsFailure()
    {
        Preferences preferences({});
        ManualClock clock;
        m_service.state().insert("version", release("2.0", true));
        AppUpdateManager manager(std::make_unique<AppUpdateAPIClient>(m_service.restBaseUrl()), preferences, clock);
        await(manager.checkForUpdates());
        QVERIFY(!await(manager.recoverPendingUpdate()));
        int failures = 0;
        manager.onPreparationFailed = [&] { ++failures; };
        manager.prepareAvailableUpdate();
        manager.prepareAvailableUpdate(); // one preparation at a time
        // The phase is downloading as soon as the call returns, before any event loop runs.
        QCOMPARE(manager.phase(), AppUpdateManager::Phase::downloading);
        QVERIFY(!manager.canStartAvailableUpdate());
        QTRY_COMPARE(failures, 1);
        QCOMPARE(manager.phase(), AppUpdateManager::Phase::failed);
        // After the failure the update can be started again.
        QVERIFY(manager.canStartAvailableUpdate());
    }

    void preparedUpdateIsPresentedAndFoundAgainAfterARestart()
    {
        UpdateFixture f(m_service);
        // The package is signed with the test key that the fixture's installer trusts, so it
        // verifies.
        offerUpdate(m_service, "2.0", makePackage());
        auto manager = f.makeManager();
        QList<double> progress;
        // Records every reported progress value. The first must be 0 and the last 1.
        connect(manager.get(), &AppUpdateManager::downloadProgressChanged, this,
                [&] { progress.append(manager->downloadProgress()); });
        QCOMPARE(await(manager->checkForUpdates())->version, "2.0");
        QVERIFY(manager->canStartAvailableUpdate());
        manager->prepareAvailableUpdate();
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::downloading);
        QVERIFY(!manager->canStartAvailableUpdate());
        QTRY_COMPARE(f.presentations, 1);
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::readyToRestart);
        QVERIFY(manager->hasPreparedUpdate());
        QVERIFY(!manager->canStartAvailableUpdate());
        QCOMPARE(progress.value(0), 0.0);
        QCOMPARE(progress.last(), 1.0);
        // Asked again, it is presented again without a new download.
        manager->prepareAvailableUpdate();
        QCOMPARE(f.presentations, 2);
        // The second presentation made no new download request.
        QCOMPARE(m_service.receivedRequests("/update/hushwend.zip").size(), 1);
        // Destroying the manager plays the part of quitting. The prepared package stays in the
        // workspace folder.
        manager.reset();

        // The next start finds the verified package again.
        auto restarted = f.makeManager();
        QCOMPARE(await(restarted->checkForUpdates())->version, "2.0");
        // A new manager recovers the package and presents it again without a second download.
        QVERIFY(await(restarted->recoverPendingUpdate()));
        QCOMPARE(restarted->phase(), AppUpdateManager::Phase::readyToRestart);
        QCOMPARE(f.presentations, 3);
        QCOMPARE(m_service.receivedRequests("/update/hushwend.zip").size(), 1);
    }

    void failedPreparationIsShownAsAFailure()
    {
        UpdateFixture f(m_service);
        InstallFolderSpec forged;
        // 32 bytes of 0x05 are not the test private key, so the manifest signature does not match
        // the trusted public key.
        forged.privateKey = QByteArray(32, '\x05');
        offerUpdate(m_service, "2.0", makePackage(forged));
        auto manager = f.makeManager();
        await(manager->checkForUpdates());
        manager->prepareAvailableUpdate();
        QTRY_COMPARE(f.failures, 1);
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::failed);
        QCOMPARE(manager->failureKey(), "appUpdateValidationFailed");
        QCOMPARE(f.presentations, 0);
        // A failed verification leaves the workspace root empty.
        QVERIFY(QDir(f.configuration.workspaceRoot).isEmpty());
        // A periodic check leaves the failure on show; the pet can start the update again.
        await(manager->checkForUpdates());
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::failed);
        QVERIFY(manager->canStartAvailableUpdate());
        offerUpdate(m_service, "2.0", makePackage());
        manager->prepareAvailableUpdate();
        QTRY_COMPARE(f.presentations, 1);
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::readyToRestart);
    }

    void failedInstallerStartClearsThePreparedUpdate()
    {
        UpdateFixture f(m_service);
        // An install folder that does not exist makes the installer start fail after the update
        // has been presented.
        f.configuration.installFolder = f.workspaces.filePath("not-an-install");
        offerUpdate(m_service, "2.0", makePackage());
        auto manager = f.makeManager();
        await(manager->checkForUpdates());
        manager->prepareAvailableUpdate();
        QTRY_COMPARE(f.presentations, 1);
        manager->confirmRestartOrRetry();
        QTRY_COMPARE(manager->phase(), AppUpdateManager::Phase::failed);
        QCOMPARE(manager->failureKey(), "appUpdateValidationFailed");
        QCOMPARE(f.terminations, 0);
        // Nothing waits for confirmation now, so the shell lets the user quit.
        QVERIFY(!manager->hasPreparedUpdate());
        QCOMPARE(f.failures, 1);
        // Try Again downloads and verifies afresh.
        manager->confirmRestartOrRetry();
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::downloading);
        QTRY_COMPARE(f.presentations, 2);
        // The retry downloads afresh, so there are two package requests in all.
        QCOMPARE(m_service.receivedRequests("/update/hushwend.zip").size(), 2);
    }

    void noVersionCheckWhileAnUpdateIsPreparedOrAwaitsConfirmation()
    {
        UpdateFixture f(m_service);
        ScriptedHttpServer packages;
        QVERIFY(packages.listen());
        const QByteArray package = makePackage();
        // This reply is held until releaseAll, which keeps the preparation in downloading.
        packages.setResponse("/p.zip", {200, package, true, std::nullopt, 100});
        m_service.state().insert("version", release("2.0", false, packages.url("/p.zip").toString()));
        // The installer keeps time of its own, so that six hours on the manager's clock do not end the download.
        ManualClock installerClock;
        auto manager = std::make_unique<AppUpdateManager>(
            std::make_unique<AppUpdateAPIClient>(m_service.restBaseUrl()),
            std::make_unique<AppUpdateInstaller>(f.configuration, installerClock), f.preferences, f.clock);
        manager->onPresentationRequired = [&f] { ++f.presentations; };
        await(manager->checkForUpdates());
        manager->startPeriodicChecks();
        // The initial check is the only version request. None follow during the download or after
        // the presentation.
        QCOMPARE(m_service.receivedRequests(versionPath).size(), 1);

        manager->prepareAvailableUpdate();
        QTRY_COMPARE(packages.requestCount(), 1);
        // A direct check during the preparation returns the offered 2.0 without sending a request,
        // and the 6 h tick sends none either.
        QCOMPARE(await(manager->checkForUpdates())->version, "2.0");
        f.clock.advance(6h);
        QCoreApplication::processEvents();
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::downloading);
        QCOMPARE(m_service.receivedRequests(versionPath).size(), 1);

        packages.releaseAll();
        QTRY_COMPARE(f.presentations, 1);
        QCOMPARE(await(manager->checkForUpdates())->version, "2.0");
        f.clock.advance(6h);
        QCoreApplication::processEvents();
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::readyToRestart);
        QCOMPARE(m_service.receivedRequests(versionPath).size(), 1);
    }

    // A version check still waiting for its answer when a preparation starts
    // leaves the phase and the offered update to the preparation.
    void checkAnsweredDuringAPreparationChangesNothing()
    {
        UpdateFixture f(m_service);
        ScriptedHttpServer packages;
        QVERIFY(packages.listen());
        packages.setResponse("/p.zip", {200, makePackage(), true, std::nullopt, 100});
        ScriptedHttpServer versions;
        QVERIFY(versions.listen());
        versions.setResponse("/app-api/config/getVersion",
                             {200, RestReply::success(release("2.1", true)).body(), true, std::nullopt, 0});
        // A mandatory update saved by an earlier run is on offer from the start.
        const AppUpdateInfo saved = *AppUpdateInfo::fromJson(release("2.0", true, packages.url("/p.zip").toString()));
        f.preferences.setData(AppUpdateManager::pendingForcedUpdateKey, saved.toJsonData());
        ManualClock installerClock;
        auto manager = std::make_unique<AppUpdateManager>(
            std::make_unique<AppUpdateAPIClient>(versions.url("/app-api")),
            std::make_unique<AppUpdateInstaller>(f.configuration, installerClock), f.preferences, f.clock);
        manager->onPresentationRequired = [&f] { ++f.presentations; };
        QCOMPARE(manager->availableUpdate()->version, "2.0");

        // The check is sent but its reply is held, so the manager is still checking when the
        // preparation starts.
        auto check = manager->checkForUpdates();
        QTRY_COMPARE(versions.requestCount(), 1);
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::checking);
        manager->prepareAvailableUpdate();
        QTRY_COMPARE(packages.requestCount(), 1);
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::downloading);

        versions.releaseAll();
        // The held reply offers 2.1, yet the check returns 2.0: the offer, the phase and the saved
        // mandatory update stay as the preparation set them.
        QCOMPARE(await(std::move(check))->version, "2.0");
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::downloading);
        QCOMPARE(manager->availableUpdate()->version, "2.0");
        QCOMPARE(AppUpdateInfo::fromJsonData(f.preferences.dataValue(AppUpdateManager::pendingForcedUpdateKey).value_or(QByteArray()))->version, "2.0");

        packages.releaseAll();
        QTRY_COMPARE(f.presentations, 1);
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::readyToRestart);
        QCOMPARE(manager->availableUpdate()->version, "2.0");
    }

    // Once the installer is being started, nothing but its own failure moves the
    // phase away from installing, and the program is asked to quit in that phase.
    void onlyTheInstallersFailureEndsTheInstallation_data()
    {
        QTest::addColumn<InstallTimeRequest>("request");
        QTest::addColumn<bool>("launched"); // arrives after the installer started, or while it starts
        const QList<std::pair<const char *, InstallTimeRequest>> requests{
            {"update action", InstallTimeRequest::updateAction},
            {"confirmation", InstallTimeRequest::confirmation},
            {"version check", InstallTimeRequest::versionCheck},
            {"check answered late", InstallTimeRequest::checkAnsweredLate},
            {"periodic check", InstallTimeRequest::periodicCheck},
            {"recovery", InstallTimeRequest::recovery},
        };
        // Six kinds of request, each arriving either while the installer starts or after it has
        // started, give twelve rows.
        for (const bool launched : {false, true}) {
            for (const auto &[name, request] : requests)
                QTest::addRow("%s, installer %s", name, launched ? "started" : "starting") << request << launched;
        }
    }

    void onlyTheInstallersFailureEndsTheInstallation()
    {
        using Phase = AppUpdateManager::Phase;
        QFETCH(InstallTimeRequest, request);
        QFETCH(bool, launched);
        ScriptedHttpServer versions;
        QVERIFY(versions.listen());
        versions.setResponse("/app-api/config/getVersion",
                             {200, RestReply::success(release("3.0", true)).body(), true, std::nullopt, 0});
        Preferences preferences({});
        ManualClock clock;
        const AppUpdateInfo saved = *AppUpdateInfo::fromJson(release("2.0", true));
        preferences.setData(AppUpdateManager::pendingForcedUpdateKey, saved.toJsonData());
        // The installer is moved into the manager, so start is reached through a reference taken
        // before the move.
        auto installer = std::make_unique<HeldInstaller>();
        InstallerStart &start = installer->start;
        AppUpdateManager manager(std::make_unique<AppUpdateAPIClient>(versions.url("/app-api")), std::move(installer),
                                 preferences, clock);
        int presentations = 0;
        QList<Phase> phasesAtTermination;
        manager.onPresentationRequired = [&] { ++presentations; };
        // Records the phase at each termination request.
        manager.onTerminationRequested = [&] { phasesAtTermination.append(manager.phase()); };
        manager.startPeriodicChecks();

        std::optional<QCoro::Task<std::optional<AppUpdateInfo>>> lateCheck;
        // For the late-check row, a check is sent before the preparation and its reply is held
        // until the switch below.
        if (request == InstallTimeRequest::checkAnsweredLate) {
            lateCheck = manager.checkForUpdates();
            QTRY_COMPARE(versions.requestCount(), 1);
        }
        manager.prepareAvailableUpdate();
        QTRY_COMPARE(presentations, 1);
        manager.confirmRestartOrRetry();
        // Confirming moves to installing at once, and HeldInstaller keeps launchInstaller waiting
        // until released.
        QCOMPARE(manager.phase(), Phase::installing);
        if (launched) {
            Q_EMIT start.released();
            // In the started rows the installer is released first, so termination has already been
            // requested once before the request arrives.
            QTRY_COMPARE(phasesAtTermination.size(), 1);
        }

        switch (request) {
        case InstallTimeRequest::updateAction: manager.prepareAvailableUpdate(); break;
        case InstallTimeRequest::confirmation: manager.confirmRestartOrRetry(); break;
        case InstallTimeRequest::versionCheck: QCOMPARE(await(manager.checkForUpdates())->version, "2.0"); break;
        case InstallTimeRequest::checkAnsweredLate:
            versions.releaseAll();
            QCOMPARE(await(std::move(*lateCheck))->version, "2.0");
            break;
        case InstallTimeRequest::periodicCheck: clock.advance(6h); break;
        case InstallTimeRequest::recovery: QVERIFY(await(manager.recoverPendingUpdate())); break;
        }
        // Whatever arrived, the phase stays installing, nothing is presented again and 2.0 is
        // still offered. Only the late check ever reached the server, and its 3.0 does not replace
        // the offer.
        QCOMPARE(manager.phase(), Phase::installing);
        QCOMPARE(presentations, 1);
        QCOMPARE(manager.availableVersion(), "2.0");
        QCOMPARE(versions.requestCount(), request == InstallTimeRequest::checkAnsweredLate ? 1 : 0);

        // In the starting rows the installer is released only now. Either way exactly one
        // termination is requested, and it happens in installing.
        if (!launched)
            Q_EMIT start.released();
        QTRY_COMPARE(phasesAtTermination.size(), 1);
        QCOMPARE(phasesAtTermination, QList<Phase>{Phase::installing});
        QCOMPARE(manager.phase(), Phase::installing);
    }

    void confirmedUpdateReplacesTheProgramAndRelaunchesIt()
    {
        UpdateFixture f(m_service);
        const QString target = f.workspaces.filePath("install/Hushwend");
        const QString started = f.workspaces.filePath("started");
        InstallFolderSpec current;
        current.version = "1.9";
        QVERIFY(makeInstallFolder(target, current));
        QProcess running; // stands in for the running program, whose end the installer waits for
        running.start("/bin/sleep", {"600"});
        QVERIFY(running.waitForStarted());
        f.configuration.installFolder = target;
        f.configuration.programPath = "bin/hushwend";
        f.configuration.processId = running.processId();
        // The installed script writes its version to this path when it is started, which is how
        // the test sees the relaunch.
        qputenv("HUSHWEND_TEST_STARTED", QFile::encodeName(started));

        offerUpdate(m_service, "2.0", makePackage(), true);
        auto manager = f.makeManager();
        QVERIFY(await(manager->checkForUpdates())->isForceUpdate);
        manager->prepareAvailableUpdate();
        QTRY_COMPARE(f.presentations, 1);
        manager->confirmRestartOrRetry();
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::installing);
        // Termination is requested while the phase stays installing. Killing the sleep process
        // then lets the installer go on.
        QTRY_COMPARE(f.terminations, 1);
        QCOMPARE(manager->phase(), AppUpdateManager::Phase::installing);
        running.kill();
        running.waitForFinished();
        // Allows up to 10 s for the new version's script to be started and to write 2.0.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(started), QByteArray("2.0"), 10000);
        // The manifest in the install folder now names 2.0.
        QCOMPARE(AppUpdateManifest::versionIn(target), std::optional<QString>("2.0"));
        qunsetenv("HUSHWEND_TEST_STARTED");
    }

private:
    LocalService m_service;
};

int main(int argc, char **argv)
{
    // This program is the installer's helper when an update is confirmed here, as the installed program is.
    if (const std::optional<int> status = AppUpdateHandOver::runHelperCommand(argc, argv))
        return *status;
    // main builds the application and runs the tests itself because it must first check for the
    // helper command.
    QCoreApplication application(argc, argv);
    TestAppUpdate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_appupdate.moc"
