#include "UpdatePackageFixture.h"

#include "AwaitResult.h"
#include "ScriptedHttpServer.h"
#include "TestSupport.h"
#include "foundation/ManualClock.h"
#include "update/AppUpdateHandOver.h"
#include "update/AppUpdateWorkspaces.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;
using Kind = AppUpdateError::Kind;
using hushwend::packaging::ZipEntry;

Q_DECLARE_METATYPE(std::function<QByteArray()>)

namespace {

AppUpdateInfo release(const QUrl &link, const QString &version = "2.0")
{
    return AppUpdateInfo{version, link, "notes", true, false};
}

// A task started now whose outcome the test reads later.
template <typename T>
struct Running {
    std::optional<T> value;
    std::optional<AppUpdateError> error;
    bool done = false;
};

template <typename T>
QCoro::Task<> track(QCoro::Task<T> task, std::shared_ptr<Running<T>> state)
{
    try {
        state->value = co_await std::move(task);
    } catch (const AppUpdateError &error) {
        state->error = error;
    }
    state->done = true;
}

} // namespace

class TestAppUpdateInstaller : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.9"));
        QVERIFY(m_server.listen());
    }

    void init()
    {
        m_scratch = std::make_unique<QTemporaryDir>();
        m_root = m_scratch->filePath("updates");
        m_installer = makeInstaller();
    }

    void cleanup()
    {
        m_installer.reset();
        m_installParents.reset();
        m_scratch.reset();
    }

    void downloadStreamsIntoAPrivateWorkspace()
    {
        const QByteArray package = makePackage();
        m_server.setResponse("/p.zip", {200, package, true, std::nullopt, 100});
        QList<std::pair<qint64, qint64>> progress;
        auto state = std::make_shared<Running<DownloadedAppUpdate>>();
        const AppUpdateInfo update = release(m_server.url("/p.zip"));
        track(m_installer->download(update, [&](qint64 received, qint64 total) { progress.append({received, total}); }),
              state);
        QTRY_VERIFY(!progress.isEmpty());
        QVERIFY(progress.first().first > 0 && progress.first().first <= 100);
        QCOMPARE(progress.first().second, qint64(package.size()));
        // Until the transfer ends there is no update.zip, so nothing can recover a partial file.
        QCOMPARE(workspaces().size(), 1);
        QVERIFY(!QFile::exists(workspaces().first() + "/update.zip"));
        m_server.releaseAll();
        QTRY_VERIFY(state->done);
        QVERIFY2(!state->error, qPrintable(state->error ? state->error->description() : QString()));
        QCOMPARE(progress.last(), std::make_pair(qint64(package.size()), qint64(package.size())));

        const DownloadedAppUpdate downloaded = *state->value;
        QCOMPARE(readFile(downloaded.archivePath), package);
        QCOMPARE(posixMode(downloaded.workspacePath), 0700);
        QCOMPARE(posixMode(downloaded.archivePath), 0600);
        QCOMPARE(posixMode(m_root), 0700);
        const QJsonObject metadata = QJsonDocument::fromJson(readFile(downloaded.workspacePath + "/update-metadata.json")).object();
        QCOMPARE(AppUpdateInfo::fromJson(metadata.value("update").toObject()), std::optional(update));
        QCOMPARE(QDir(downloaded.workspacePath).entryList(QDir::Files), QStringList({"update-metadata.json", "update.zip"}));
        // No credentials travel with the package.
        const auto headers = m_server.requestHeaders.last();
        QVERIFY(!headers.contains("authorization"));
        QVERIFY(!headers.contains("cookie"));
    }

    void failedDownloadsLeaveNothing_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("announced"); // -1: the body's size, -2: none
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QString>("then"); // what happens after the first bytes
        QTest::newRow("plain http elsewhere") << "http://example.org/p.zip" << 200 << QByteArray() << -1ll << QByteArray() << "";
        QTest::newRow("not found") << "/missing.zip" << 404 << QByteArray("nope") << -1ll << QByteArray() << "";
        QTest::newRow("not modified") << "/p.zip" << 304 << QByteArray() << -1ll << QByteArray() << "";
        QTest::newRow("redirect to plain http elsewhere")
            << "/p.zip" << 302 << QByteArray() << -1ll << QByteArray("Location: http://example.org/p.zip\r\n") << "";
        QTest::newRow("truncated") << "/p.zip" << 200 << QByteArray(4000, 'x') << 9000ll << QByteArray() << "abort";
        QTest::newRow("announced too large") << "/p.zip" << 200 << QByteArray(10, 'x') << 5'000'000ll << QByteArray() << "";
        QTest::newRow("streams too large") << "/p.zip" << 200 << QByteArray(3 << 20, 'x') << -2ll << QByteArray() << "";
        QTest::newRow("stalls") << "/p.zip" << 200 << QByteArray(4000, 'x') << -1ll << QByteArray() << "stall";
        QTest::newRow("takes too long") << "/p.zip" << 200 << QByteArray(4000, 'x') << -1ll << QByteArray() << "slow";
    }

    void failedDownloadsLeaveNothing()
    {
        QFETCH(QString, link);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, announced);
        QFETCH(QByteArray, headers);
        QFETCH(QString, then);
        ScriptedHttpServer::Response response{status, body, announced != -2, std::nullopt, then.isEmpty() ? -1 : 10, headers};
        if (announced >= 0)
            response.announcedLength = announced;
        m_server.setResponse(link, response);
        const QUrl url = link.startsWith('/') ? m_server.url(link) : QUrl(link);
        auto state = std::make_shared<Running<DownloadedAppUpdate>>();
        qint64 received = 0;
        track(m_installer->download(release(url), [&received](qint64 bytes, qint64) { received = bytes; }), state);
        if (then == "abort") {
            QTRY_COMPARE(received, 10);
            m_server.abortConnection();
        } else if (then == "stall") {
            QTRY_COMPARE(received, 10);
            m_clock.advance(59s);
            m_server.release(10); // data resets the stall timer
            QTRY_COMPARE(received, 20);
            m_clock.advance(59s);
            QTest::qWait(20);
            QVERIFY(!state->done);
            m_clock.advance(1s);
        } else if (then == "slow") {
            for (int minute = 0; minute < 30; ++minute) {
                QTest::qWait(5);
                m_server.release(10);
                m_clock.advance(1min);
            }
        }
        QTRY_VERIFY(state->done);
        QCOMPARE(state->error, std::optional(AppUpdateError{Kind::invalidDownload}));
        QCOMPARE(workspaces(), QStringList());
    }

    void aDownloadEndsWhenTheInstallerGoesAway()
    {
        m_server.setResponse("/p.zip", {200, QByteArray(4000, 'x'), true, std::nullopt, 10});
        auto state = std::make_shared<Running<DownloadedAppUpdate>>();
        qint64 received = 0;
        track(m_installer->download(release(m_server.url("/p.zip")), [&received](qint64 bytes, qint64) { received = bytes; }),
              state);
        QTRY_COMPARE(received, 10);
        m_installer.reset();
        QTRY_VERIFY(state->done);
        QCOMPARE(state->error, std::optional(AppUpdateError{Kind::invalidDownload}));
        QCOMPARE(workspaces(), QStringList());
        m_server.releaseAll();
    }

    void badPackagesAreRefused_data()
    {
        QTest::addColumn<std::function<QByteArray()>>("package");
        QTest::addColumn<QString>("expectedVersion");
        QTest::addColumn<int>("kind");
        const QString outside = QDir::tempPath() + "/hushwend-zip-slip-" + QString::number(QCoreApplication::applicationPid());
        auto add = [](QList<ZipEntry> &entries, ZipEntry entry) { entries.append(entry); };
        QTest::newRow("bad signature") << std::function([] {
            InstallFolderSpec spec;
            spec.privateKey = QByteArray(32, '\x07');
            return makePackage(spec);
        }) << "2.0" << int(Kind::invalidSignature);
        QTest::newRow("extra file") << std::function([] {
            InstallFolderSpec spec;
            spec.afterSigning = [](const QString &folder) { writeFile(folder + "/bin/helper", "#!/bin/sh\n"); };
            return makePackage(spec);
        }) << "2.0" << int(Kind::invalidSignature);
        QTest::newRow("changed file") << std::function([] {
            InstallFolderSpec spec;
            spec.afterSigning = [](const QString &folder) { writeFile(folder + "/share/hushwend/notes.txt", "Hold."); };
            return makePackage(spec);
        }) << "2.0" << int(Kind::invalidSignature);
        QTest::newRow("missing file") << std::function([] {
            InstallFolderSpec spec;
            spec.afterSigning = [](const QString &folder) { QFile::remove(folder + "/share/hushwend/notes.txt"); };
            return makePackage(spec);
        }) << "2.0" << int(Kind::invalidSignature);
        QTest::newRow("zip-slip entry") << std::function([add, outside] {
            return makePackage({}, [&](QList<ZipEntry> &entries) {
                add(entries, {"Hushwend/../../../../../../../.." + outside, "gotcha"});
            });
        }) << "2.0" << int(Kind::invalidArchive);
        QTest::newRow("absolute path") << std::function([add, outside] {
            return makePackage({}, [&](QList<ZipEntry> &entries) { add(entries, {outside, "gotcha"}); });
        }) << "2.0" << int(Kind::invalidArchive);
        QTest::newRow("symlink out") << std::function([add] {
            return makePackage({}, [&](QList<ZipEntry> &entries) {
                add(entries, {"Hushwend/share/system", "/etc", ZipEntry::Type::symlink, 0777});
            });
        }) << "2.0" << int(Kind::invalidArchive);
        QTest::newRow("wrong identifier") << std::function([] {
            InstallFolderSpec spec;
            spec.identifier = "org.example.Other";
            return makePackage(spec);
        }) << "2.0" << int(Kind::invalidApplication);
        QTest::newRow("same version") << std::function([] {
            InstallFolderSpec spec;
            spec.version = "1.9.0";
            return makePackage(spec);
        }) << "1.9.0" << int(Kind::invalidApplication);
        QTest::newRow("older version") << std::function([] {
            InstallFolderSpec spec;
            spec.version = "1.8";
            return makePackage(spec);
        }) << "1.8" << int(Kind::invalidApplication);
        QTest::newRow("not the announced version") << std::function([] { return makePackage(); }) << "2.0.1"
                                                   << int(Kind::invalidApplication);
        QTest::newRow("two install folders") << std::function([] {
            return makePackage({}, [](QList<ZipEntry> &entries) {
                const QList<ZipEntry> copy = entries;
                for (ZipEntry entry : copy) {
                    entry.name.replace(0, 8, "Second");
                    entries.append(entry);
                }
            });
        }) << "2.0" << int(Kind::invalidApplication);
        QTest::newRow("no install folder") << std::function([] {
            return makePackage({}, [](QList<ZipEntry> &entries) {
                entries.removeIf([](const ZipEntry &entry) { return entry.name.endsWith("manifest.json"); });
            });
        }) << "2.0" << int(Kind::invalidApplication);
        QTest::newRow("truncated download") << std::function([] {
            const QByteArray whole = makePackage();
            return whole.left(whole.size() / 2);
        }) << "2.0" << int(Kind::invalidArchive);
        QTest::newRow("not a zip") << std::function([] { return QByteArray(2048, 'z'); }) << "2.0" << int(Kind::invalidArchive);
    }

    void badPackagesAreRefused()
    {
        QFETCH(std::function<QByteArray()>, package);
        QFETCH(QString, expectedVersion);
        QFETCH(int, kind);
        const QString outside = QDir::tempPath() + "/hushwend-zip-slip-" + QString::number(QCoreApplication::applicationPid());
        const QString installed = m_scratch->filePath("installed/Hushwend");
        InstallFolderSpec current;
        current.version = "1.9";
        QVERIFY(makeInstallFolder(installed, current));
        const QByteArray installedManifest = readFile(installed + "/manifest.json");

        const DownloadedAppUpdate downloaded = placeDownload(package());
        const std::optional<AppUpdateError> error =
            failureOf<AppUpdateError>(m_installer->prepare(downloaded, expectedVersion));
        QCOMPARE(error, std::optional(AppUpdateError{Kind(kind)}));
        QVERIFY(!QFileInfo::exists(downloaded.workspacePath));
        QVERIFY(!QFileInfo::exists(outside));
        QCOMPARE(readFile(installed + "/manifest.json"), installedManifest);
        QCOMPARE(readFile(installed + "/bin/hushwend").contains("'1.9'"), true);
    }

    void goodPackageIsPrepared()
    {
        const DownloadedAppUpdate downloaded = placeDownload(makePackage());
        const PreparedAppUpdate prepared = awaitResult(m_installer->prepare(downloaded, "2.0.0"));
        QCOMPARE(prepared.workspacePath, downloaded.workspacePath);
        QCOMPARE(prepared.applicationPath, downloaded.workspacePath + "/expanded/Hushwend");
        QCOMPARE(AppUpdateManifest::versionIn(prepared.applicationPath), std::optional<QString>("2.0"));
        QVERIFY(QFileInfo(prepared.applicationPath + "/bin/hushwend").isExecutable());
        QCOMPARE(posixMode(prepared.applicationPath + "/share/hushwend/notes.txt"), 0644);
    }

    void recoveryPicksTheNewestVerifiedWorkspace()
    {
        // Oldest first: a good one, a newer one that fails verification, and stale ones.
        const QString good = placeDownload(makePackage(), release(m_server.url("/p.zip"))).workspacePath;
        InstallFolderSpec forged;
        forged.privateKey = QByteArray(32, '\x01');
        const QString bad = placeDownload(makePackage(forged), release(m_server.url("/p.zip"))).workspacePath;
        const QString noArchive = placeDownload(makePackage(), release(m_server.url("/p.zip"))).workspacePath;
        QFile::remove(noArchive + "/update.zip");
        const QString empty = placeDownload({}, release(m_server.url("/p.zip"))).workspacePath;
        const QString sameVersion = placeDownload(makePackage(), release(m_server.url("/p.zip"), "1.9.0")).workspacePath;
        const QString damaged = placeDownload(makePackage(), release(m_server.url("/p.zip"))).workspacePath;
        writeFile(damaged + "/update-metadata.json", "{\"update\":{\"link\":\"https://exa mple/%zz\"}}");
        // Left over from a run that was unpacking: unpacking starts clean.
        writeFile(good + "/expanded/Hushwend/stray.txt", "left over");
        setAges({good, bad, noArchive, empty, sameVersion, damaged});

        const std::optional<RecoveredAppUpdate> recovered = awaitResult(m_installer->recoverPendingUpdate(std::nullopt));
        QVERIFY(recovered);
        QCOMPARE(recovered->update.version, "2.0");
        QCOMPARE(recovered->prepared.workspacePath, good);
        QCOMPARE(workspaces(), QStringList({good}));
    }

    void recoveryHonoursTheExpectedVersionAsText()
    {
        placeDownload(makePackage(), release(m_server.url("/p.zip"), "2.0"));
        QVERIFY(!awaitResult(m_installer->recoverPendingUpdate(QString("2.0.0"))));
        QCOMPARE(workspaces(), QStringList());
        placeDownload(makePackage(), release(m_server.url("/p.zip"), "2.0"));
        QVERIFY(awaitResult(m_installer->recoverPendingUpdate(QString("2.0"))));
    }

    void recoveryIgnoresWhatOthersCouldHavePlanted()
    {
        const QString groupWritable = placeDownload(makePackage(), release(m_server.url("/p.zip"))).workspacePath;
        QVERIFY(::chmod(QFile::encodeName(groupWritable).constData(), 0770) == 0);
        const QString elsewhere = m_scratch->filePath("elsewhere");
        QVERIFY(QDir().rename(placeDownload(makePackage(), release(m_server.url("/p.zip"))).workspacePath, elsewhere));
        QVERIFY(QFile::link(elsewhere, m_root + "/VantelleUpdate-LINKED"));
        const QString plainFile = m_root + "/VantelleUpdate-FILE";
        writeFile(plainFile, "not a folder");
        const QString hidden = m_root + "/.VantelleUpdate-HIDDEN";
        QDir().mkdir(hidden);
        QString foreign;
        if (::geteuid() == 0) {
            foreign = placeDownload(makePackage(), release(m_server.url("/p.zip"))).workspacePath;
            QVERIFY(::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
        }

        QVERIFY(!awaitResult(m_installer->recoverPendingUpdate(std::nullopt)));
        // Neither used nor removed.
        QVERIFY(QFileInfo::exists(groupWritable + "/update.zip"));
        QVERIFY(QFileInfo::exists(elsewhere + "/update.zip"));
        QVERIFY(QFileInfo::exists(plainFile));
        QVERIFY(QFileInfo::exists(hidden));
        if (!foreign.isEmpty())
            QVERIFY(QFileInfo::exists(foreign + "/update.zip"));

        // A workspace folder that others may enter is not used at all.
        const QString good = placeDownload(makePackage(), release(m_server.url("/p.zip"))).workspacePath;
        QVERIFY(::chmod(QFile::encodeName(m_root).constData(), 0755) == 0);
        QVERIFY(!awaitResult(m_installer->recoverPendingUpdate(std::nullopt)));
        QVERIFY(QFileInfo::exists(good + "/update.zip"));
        m_server.setResponse("/p.zip", {200, makePackage()});
        QCOMPARE(failureOf<AppUpdateError>(m_installer->download(release(m_server.url("/p.zip")), {})),
                 std::optional(AppUpdateError{Kind::invalidDownload}));
    }

    void handOverReplacesTheInstallFolderAndRelaunches()
    {
        InstallationFixture f(*this);
        QVERIFY(f.start());
        awaitResult(f.installer->launchInstaller(f.prepared));
        // Nothing moves while the old program runs.
        QTest::qWait(300);
        QCOMPARE(AppUpdateManifest::versionIn(f.target), std::optional<QString>("1.9"));
        f.endOldProgram();
        QTRY_COMPARE_WITH_TIMEOUT(readFile(f.startedMark), QByteArray("2.0"), 10000);
        QCOMPARE(AppUpdateManifest::versionIn(f.target), std::optional<QString>("2.0"));
        QTRY_VERIFY(!QFileInfo::exists(f.prepared.workspacePath));
        QCOMPARE(QDir(f.parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"Hushwend"}));
    }

    void failedReplacementReopensTheOldProgram()
    {
        InstallationFixture f(*this);
        QVERIFY(f.start());
        awaitResult(f.installer->launchInstaller(f.prepared));
        QDir(f.prepared.applicationPath).removeRecursively();
        f.endOldProgram();
        QTRY_COMPARE_WITH_TIMEOUT(readFile(f.startedMark), QByteArray("1.9"), 10000);
        QCOMPARE(AppUpdateManifest::versionIn(f.target), std::optional<QString>("1.9"));
        QTRY_VERIFY(!QFileInfo::exists(f.prepared.workspacePath));
        QCOMPARE(QDir(f.parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"Hushwend"}));
    }

    void failedBackupMoveReopensTheOldProgram()
    {
        InstallationFixture f(*this);
        QVERIFY(f.start());
        // A backup place that a folder cannot be moved onto.
        const QString backup = f.parent + "/.VantelleBackup-BLOCKED";
        writeFile(backup, "in the way");
        QProcess script;
        script.start("/bin/sh", {"-c", AppUpdateHandOver::updaterScript, "install-update.sh", f.target,
                                 f.prepared.applicationPath, backup, f.prepared.workspacePath, "999999999", "bin/hushwend"});
        QVERIFY(script.waitForFinished(10000));
        QCOMPARE(script.exitCode(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(readFile(f.startedMark), QByteArray("1.9"), 10000);
        QCOMPARE(AppUpdateManifest::versionIn(f.target), std::optional<QString>("1.9"));
        QVERIFY(!QFileInfo::exists(f.prepared.workspacePath));
    }

    void handOverRefusesAFolderThatIsNoInstall()
    {
        InstallationFixture f(*this);
        QVERIFY(f.start());
        QFile::remove(f.target + "/manifest.json");
        QCOMPARE(failureOf<AppUpdateError>(f.installer->launchInstaller(f.prepared)),
                 std::optional(AppUpdateError{Kind::invalidApplication}));
        QVERIFY(!QFileInfo::exists(f.prepared.workspacePath));
    }

    void administratorHalfVerifiesItsOwnCopy()
    {
        // The administrator's half works only below folders that nobody else may write.
        m_installParents = std::make_unique<QTemporaryDir>(QDir::homePath() + "/.hushwend-test-XXXXXX");
        if (!AppUpdateHandOver::isTrustedPath(m_installParents->path(), ::getuid()))
            QSKIP("the home folder is writable by others");
        InstallationFixture f(*this);
        QVERIFY(f.start());
        // Changed after the user's side verified it: the copy made for installing is refused.
        writeFile(f.prepared.applicationPath + "/share/hushwend/notes.txt", "changed");
        QCOMPARE(AppUpdateHandOver::applyAsAdministrator(f.prepared.applicationPath, f.target, "2.0", ::getuid()), 1);
        QCOMPARE(AppUpdateManifest::versionIn(f.target), std::optional<QString>("1.9"));
        QCOMPARE(QDir(f.parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"Hushwend"}));

        InstallationFixture g(*this);
        QVERIFY(g.start());
        QCOMPARE(AppUpdateHandOver::applyAsAdministrator(g.prepared.applicationPath, g.target, "2.0", ::getuid()), 0);
        QCOMPARE(AppUpdateManifest::versionIn(g.target), std::optional<QString>("2.0"));
        QCOMPARE(posixMode(g.target), 0755);
        QCOMPARE(QDir(g.parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"Hushwend"}));
        // Not from a folder others may write.
        QVERIFY(::chmod(QFile::encodeName(g.parent).constData(), 0777) == 0);
        QVERIFY(!AppUpdateHandOver::isTrustedPath(g.target + "/bin/hushwend", ::getuid()));
        QCOMPARE(AppUpdateHandOver::applyAsAdministrator(g.prepared.applicationPath, g.target, "2.0", ::getuid()), 1);
    }

private:
    // An installed 1.9 in its own parent folder, a verified 2.0 ready to
    // replace it, and a stand-in for the running old program.
    struct InstallationFixture {
        explicit InstallationFixture(TestAppUpdateInstaller &test) : test(test) {}
        ~InstallationFixture()
        {
            endOldProgram();
            qunsetenv("HUSHWEND_TEST_STARTED");
        }
        bool start()
        {
            const QTemporaryDir &base = test.m_installParents ? *test.m_installParents : *test.m_scratch;
            parent = base.filePath(QString("install-%1").arg(++test.m_installCount));
            target = parent + "/Hushwend";
            startedMark = test.m_scratch->filePath(QString("started-%1").arg(test.m_installCount));
            qputenv("HUSHWEND_TEST_STARTED", QFile::encodeName(startedMark));
            InstallFolderSpec current;
            current.version = "1.9";
            if (!makeInstallFolder(target, current))
                return false;
            oldProgram.start("/bin/sleep", {"600"});
            if (!oldProgram.waitForStarted())
                return false;
            AppUpdateInstaller::Configuration configuration = test.configuration();
            configuration.installFolder = target;
            configuration.programPath = "bin/hushwend";
            configuration.processId = oldProgram.processId();
            installer = std::make_unique<AppUpdateInstaller>(configuration, test.m_clock);
            prepared = awaitResult(installer->prepare(test.placeDownload(makePackage()), "2.0"));
            return true;
        }
        void endOldProgram()
        {
            if (oldProgram.state() != QProcess::NotRunning) {
                oldProgram.kill();
                oldProgram.waitForFinished();
            }
        }
        TestAppUpdateInstaller &test;
        QString parent, target, startedMark;
        QProcess oldProgram;
        std::unique_ptr<AppUpdateInstaller> installer;
        PreparedAppUpdate prepared;
    };

    AppUpdateInstaller::Configuration configuration()
    {
        AppUpdateInstaller::Configuration configuration;
        configuration.workspaceRoot = m_root;
        configuration.publicKey = testPublicKey();
        configuration.maxDownloadBytes = 2 << 20;
        return configuration;
    }

    std::unique_ptr<AppUpdateInstaller> makeInstaller() { return std::make_unique<AppUpdateInstaller>(configuration(), m_clock); }

    // A workspace as download() leaves it, holding `package`.
    DownloadedAppUpdate placeDownload(const QByteArray &package, const AppUpdateInfo &update = {})
    {
        const QString workspace = AppUpdateWorkspaces::create(m_root);
        AppUpdateInfo record = update.link ? update : release(QUrl("https://example.org/p.zip"));
        writeFile(workspace + "/update-metadata.json",
                  QJsonDocument(QJsonObject{{"update", record.toJson()}}).toJson(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        writeFile(workspace + "/update.zip", package, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return {workspace + "/update.zip", workspace};
    }

    // Gives the workspaces modification times one minute apart, the first the oldest.
    static void setAges(const QStringList &oldestFirst)
    {
        const time_t base = ::time(nullptr) - 3600;
        for (qsizetype i = 0; i < oldestFirst.size(); ++i) {
            const struct timeval times[2] = {{base + 60 * i, 0}, {base + 60 * i, 0}};
            ::utimes(QFile::encodeName(oldestFirst[i]).constData(), times);
        }
    }

    QStringList workspaces() const
    {
        QStringList result;
        for (const QString &name : QDir(m_root).entryList({"VantelleUpdate-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
            result.append(m_root + "/" + name);
        return result;
    }

    ManualClock m_clock;
    ScriptedHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_scratch;
    std::unique_ptr<QTemporaryDir> m_installParents;
    QString m_root;
    std::unique_ptr<AppUpdateInstaller> m_installer;
    int m_installCount = 0;
};

QTEST_GUILESS_MAIN(TestAppUpdateInstaller)
#include "tst_appupdateinstaller.moc"
