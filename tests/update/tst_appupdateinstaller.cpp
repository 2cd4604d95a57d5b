#include "UpdatePackageFixture.h"

#include "AwaitResult.h"
#include "ScriptedHttpServer.h"
#include "TestSupport.h"
#include "ManualClock.h"
#include "foundation/ProgramEnvironment.h"
#include "update/AppUpdateFiles.h"
#include "update/AppUpdateHandOver.h"
#include "update/AppUpdateWorkspaces.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>

using namespace quorril;
using namespace hushwend::test;
using namespace std::chrono_literals;
using Kind = AppUpdateError::Kind;
using hushwend::packaging::ZipEntry;
using AppUpdateHandOver::SwapStep;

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

// A zip of stored entries whose headers declare `declaredSize` bytes each (in
// zip64 fields) but which holds no data: only its headers can be read.
struct DeclaredEntry {
    QByteArray name;
    quint64 declaredSize;
};
QByteArray zipDeclaring(const QList<DeclaredEntry> &entries)
{
    const auto put = [](QByteArray &out, quint64 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char(value >> (8 * i)));
    };
    QByteArray zip;
    QByteArray central;
    for (const DeclaredEntry &entry : entries) {
        const quint64 offset = zip.size();
        QByteArray zip64;
        put(zip64, 0x0001, 2);
        put(zip64, 16, 2);
        put(zip64, entry.declaredSize, 8);
        put(zip64, entry.declaredSize, 8);
        // Version 4.5, stored, 1980-01-01, CRC 0, both sizes in the zip64 field.
        QByteArray common;
        put(common, 45, 2);
        put(common, 0, 2);
        put(common, 0, 2);
        put(common, 0, 2);
        put(common, 0x21, 2);
        put(common, 0, 4);
        put(common, 0xffffffff, 4);
        put(common, 0xffffffff, 4);
        put(common, entry.name.size(), 2);
        put(common, zip64.size(), 2);
        put(zip, 0x04034b50, 4);
        zip += common + entry.name + zip64;
        put(central, 0x02014b50, 4);
        put(central, 0x031e, 2); // made on Unix
        central += common;
        put(central, 0, 6); // comment length, disk, internal attributes
        put(central, quint64(0100644) << 16, 4);
        put(central, offset, 4);
        central += entry.name + zip64;
    }
    const quint64 centralOffset = zip.size();
    zip += central;
    put(zip, 0x06054b50, 4);
    put(zip, 0, 4);
    put(zip, entries.size(), 2);
    put(zip, entries.size(), 2);
    put(zip, central.size(), 4);
    put(zip, centralOffset, 4);
    put(zip, 0, 2);
    return zip;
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
        QTest::newRow("trickles") << "/p.zip" << 200 << QByteArray(4000, 'x') << -1ll << QByteArray() << "trickle";
        QTest::newRow("takes too long") << "/p.zip" << 200 << QByteArray(1 << 20, 'x') << -1ll << QByteArray() << "slow";
    }

    void failedDownloadsLeaveNothing()
    {
        QFETCH(QString, link);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, announced);
        QFETCH(QByteArray, headers);
        QFETCH(QString, then);
        const qsizetype initialBytes = then.isEmpty() ? -1 : then == "stall" ? 0 : 10;
        ScriptedHttpServer::Response response{status, body, announced != -2, std::nullopt, initialBytes, headers};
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
            // Nothing after the headers.
            const int requests = m_server.requestCount();
            QTRY_COMPARE(m_server.requestCount(), requests + 1);
            QTest::qWait(20);
            m_clock.advance(59s);
            QTest::qWait(20);
            QVERIFY(!state->done);
            m_clock.advance(1s);
        } else if (then == "trickle" || then == "slow") {
            // A trickle resets the stall timer with every byte but brings too few
            // in each window; the slow download brings enough and keeps going
            // until its deadline.
            const bool trickle = then == "trickle";
            QTRY_COMPARE(received, 10);
            for (int step = 0; step < (trickle ? 40 : 60) && !(trickle && state->done); ++step) {
                QVERIFY(!state->done);
                const qint64 before = received;
                m_clock.advance(1s); // past the throttle of progress reports
                m_server.release(trickle ? 1 : 8 * 1024);
                QTRY_VERIFY(received > before || state->done);
                m_clock.advance(trickle ? 9s : 29s);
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
        // Deeper than a path may be long: refused before anything is written.
        QTest::newRow("path longer than the system allows") << std::function([add] {
            return makePackage({}, [&](QList<ZipEntry> &entries) {
                add(entries, {"Hushwend/" + QString("d/").repeated(2100) + "f", "deep"});
            });
        }) << "2.0" << int(Kind::invalidArchive);
        QTest::newRow("name longer than the system allows") << std::function([add] {
            return makePackage({}, [&](QList<ZipEntry> &entries) { add(entries, {"Hushwend/" + QString(300, 'n'), "x"}); });
        }) << "2.0" << int(Kind::invalidArchive);
        // Whitespace keeps it valid JSON: only its size refuses it, before the signature is looked at.
        QTest::newRow("manifest over the size limit") << std::function([] {
            InstallFolderSpec spec;
            spec.afterSigning = [](const QString &folder) {
                QFile manifest(folder + "/manifest.json");
                manifest.open(QIODevice::Append);
                manifest.write(QByteArray(AppUpdateManifest::maximumBytes, ' '));
            };
            return makePackage(spec);
        }) << "2.0" << int(Kind::invalidApplication);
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
        // The zip's own permissions are wrong both ways: the signed ones count.
        const QByteArray package = makePackage({}, [](QList<ZipEntry> &entries) {
            for (ZipEntry &entry : entries) {
                if (entry.name.endsWith("bin/hushwend"))
                    entry.permissions = 0644;
                else if (entry.name.endsWith("notes.txt"))
                    entry.permissions = 0777;
            }
        });
        const DownloadedAppUpdate downloaded = placeDownload(package);
        const PreparedAppUpdate prepared = awaitResult(m_installer->prepare(downloaded, "2.0.0"));
        QCOMPARE(prepared.workspacePath, downloaded.workspacePath);
        QCOMPARE(prepared.applicationPath, downloaded.workspacePath + "/expanded/Hushwend");
        QCOMPARE(AppUpdateManifest::versionIn(prepared.applicationPath), std::optional<QString>("2.0"));
        QCOMPARE(posixMode(prepared.applicationPath + "/bin/hushwend"), 0755);
        QCOMPARE(posixMode(prepared.applicationPath + "/share/hushwend/notes.txt"), 0644);
    }

    // What the headers declare is checked before anything is written, so a
    // package too large does not fill the disk first.
    void oversizedPackagesAreRefusedBeforeWriting_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<int>("maxEntries");
        QTest::addColumn<qint64>("maxUnpackedBytes");
        const AppUpdatePackage::Limits defaults;
        qsizetype entries = 0;
        const QByteArray package = makePackage({}, [&entries](QList<ZipEntry> &list) { entries = list.size(); });
        QTest::newRow("more entries than allowed") << package << int(entries - 1) << defaults.maxUnpackedBytes;
        QTest::newRow("larger than allowed") << makePackage({}, [](QList<ZipEntry> &entries) {
            entries.append({"Hushwend/share/hushwend/more.raw", QByteArray(64 * 1024, 'm')});
        }) << defaults.maxEntries << qint64(100 * 1024);
        QTest::newRow("larger than the free space")
            << zipDeclaring({{"Hushwend/empty.txt", 0}, {"Hushwend/huge.raw", quint64(1) << 60}})
            << defaults.maxEntries << std::numeric_limits<qint64>::max();
    }

    void oversizedPackagesAreRefusedBeforeWriting()
    {
        QFETCH(QByteArray, package);
        QFETCH(int, maxEntries);
        QFETCH(qint64, maxUnpackedBytes);
        const QString zip = m_scratch->filePath("package.zip");
        const QString expanded = m_scratch->filePath("expanded");
        QVERIFY(writeFile(zip, package));
        QVERIFY(QDir().mkpath(expanded));
        AppUpdatePackage::Limits limits;
        limits.maxEntries = maxEntries;
        limits.maxUnpackedBytes = maxUnpackedBytes;
        QCOMPARE(AppUpdatePackage::unpack(zip, expanded, limits), std::optional(AppUpdateError{Kind::invalidArchive}));
        QCOMPARE(QDir(expanded).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void removalReachesPastThePathLimitAndFollowsNoLink()
    {
        const QString root = m_scratch->filePath("deep");
        const QString outside = m_scratch->filePath("outside");
        QVERIFY(QDir().mkpath(root) && writeFile(outside + "/keep.txt", "kept"));
        QVERIFY(QFile::link(outside, root + "/link"));
        // 3000 levels of "dd/": far past PATH_MAX, made one level at a time as a hostile zip once did.
        int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY);
        for (int level = 0; level < 3000 && fd >= 0; ++level) {
            ::mkdirat(fd, "dd", 0700);
            const int next = ::openat(fd, "dd", O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
        }
        QVERIFY(fd >= 0);
        const int file = ::openat(fd, "bottom.txt", O_WRONLY | O_CREAT, 0600);
        QVERIFY(file >= 0);
        ::close(file);
        ::close(fd);
        QVERIFY(AppUpdateFiles::removeTree(root));
        QVERIFY(!QFileInfo::exists(root));
        QCOMPARE(readFile(outside + "/keep.txt"), QByteArray("kept"));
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
        // Set by the program for itself: the new version must not inherit it as the user's choice.
        qunsetenv("QT_XCB_NO_MITSHM");
        ProgramEnvironment::set("QT_XCB_NO_MITSHM", "1");
        awaitResult(f.installer->launchInstaller(f.prepared));
        qunsetenv("QT_XCB_NO_MITSHM");
        // Nothing moves while the old program runs.
        QTest::qWait(300);
        QCOMPARE(AppUpdateManifest::versionIn(f.target), std::optional<QString>("1.9"));
        f.endOldProgram();
        QTRY_COMPARE_WITH_TIMEOUT(readFile(f.startedMark), QByteArray("2.0"), 10000);
        QCOMPARE(readFile(f.startedMark + ".environment"), QByteArray("unset"));
        QVERIFY(isWholeInstall(f.target, "2.0"));
        QTRY_VERIFY(!QFileInfo::exists(f.prepared.workspacePath));
        QTRY_COMPARE(entriesOf(f.parent), QStringList({"Hushwend"}));
    }

    void failedReplacementReopensTheOldProgram()
    {
        InstallationFixture f(*this);
        QVERIFY(f.start());
        awaitResult(f.installer->launchInstaller(f.prepared));
        const QStringList staged = QDir(f.parent).entryList({".VantelleStaging-*"}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(staged.size(), 1);
        QVERIFY(AppUpdateFiles::removeTree(f.parent + "/" + staged.first()));
        f.endOldProgram();
        QTRY_COMPARE_WITH_TIMEOUT(readFile(f.startedMark), QByteArray("1.9"), 10000);
        QVERIFY(isWholeInstall(f.target, "1.9"));
        QTRY_VERIFY(!QFileInfo::exists(f.prepared.workspacePath));
        QCOMPARE(entriesOf(f.parent), QStringList({"Hushwend"}));
    }

    // Copying beside the install folder crosses file systems (the workspace
    // lives in memory on a desktop); it fails there, never half-way through
    // the install folder itself.
    void failedStagingLeavesTheOldInstallWhole_data()
    {
        QTest::addColumn<qint64>("fileSizeLimit"); // -1: none
        QTest::addColumn<bool>("programExecutable");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("disk full from the first byte") << 0ll << true << QByteArray("exit 0");
        QTest::newRow("file size limit inside a file") << 20'000ll << true << QByteArray("exit 0");
        QTest::newRow("program signed without its execute bit") << -1ll << false << QByteArray("exit 0");
        QTest::newRow("program does not start") << -1ll << true << QByteArray("exit 1");
    }

    void failedStagingLeavesTheOldInstallWhole()
    {
        QFETCH(qint64, fileSizeLimit);
        QFETCH(bool, programExecutable);
        QFETCH(QByteArray, answer);
        InstallFolderSpec spec;
        spec.programExecutable = programExecutable;
        spec.answer = answer;
        InstallationFixture f(*this);
        QVERIFY(f.start(spec));
        std::optional<AppUpdateError> error;
        {
            const FileSizeLimit limit(fileSizeLimit);
            error = failureOf<AppUpdateError>(f.installer->launchInstaller(f.prepared));
        }
        QCOMPARE(error, std::optional(AppUpdateError{Kind::installationFailed}));
        QVERIFY(!QFileInfo::exists(f.prepared.workspacePath));
        QCOMPARE(entriesOf(f.parent), QStringList({"Hushwend"}));
        QVERIFY(isWholeInstall(f.target, "1.9"));
    }

    // Where the swap stops (the program, the installer or the machine ended
    // there) and what the next start finds: a whole install folder, old or
    // new, and nothing left beside it.
    void interruptedSwapIsFinishedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("stopped");
        QTest::addColumn<int>("stopAt"); // a SwapStep; -1: the swap runs to its end
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("expectedVersion");
        const QByteArray answers = "exit 0";
        QTest::newRow("while staging") << "staging" << -1 << answers << "1.9";
        QTest::newRow("staged, before the swap") << "staged" << -1 << answers << "1.9";
        QTest::newRow("after the exchange") << "swap" << int(SwapStep::exchanged) << answers << "2.0";
        QTest::newRow("after naming the backup") << "swap" << int(SwapStep::backupNamed) << answers << "2.0";
        QTest::newRow("after the new program answered") << "swap" << int(SwapStep::newProgramAnswered) << answers << "2.0";
        QTest::newRow("not stopped") << "swap" << -1 << answers << "2.0";
        // Starts from the staging folder, not once in place: the old folder goes back.
        QTest::newRow("new program fails in place")
            << "swap" << -1 << QByteArray("case \"$0\" in */.VantelleStaging-*) exit 0;; esac; exit 1") << "1.9";
    }

    void interruptedSwapIsFinishedAtTheNextStart()
    {
        QFETCH(QString, stopped);
        QFETCH(int, stopAt);
        QFETCH(QByteArray, answer);
        QFETCH(QString, expectedVersion);
        InstallFolderSpec spec;
        spec.answer = answer;
        InstallationFixture f(*this);
        QVERIFY(f.start(spec));
        const AppUpdatePackage::Expectation expectation{QString::fromLatin1(AppUpdateInstaller::applicationIdentifier),
                                                        "2.0", "1.9", testPublicKey()};
        if (stopped == "staging") {
            // Half a copy, as a kill during the copy leaves it.
            const QString partial = AppUpdateHandOver::besideTarget(f.target, AppUpdateHandOver::stagingPrefix);
            QVERIFY(writeFile(partial + "/bin/hushwend", readFile(f.prepared.applicationPath + "/bin/hushwend").left(10)));
        } else {
            const auto staging = AppUpdateHandOver::stage(f.prepared.applicationPath, f.target, "bin/hushwend", expectation);
            QVERIFY(std::holds_alternative<QString>(staging));
            if (stopped == "swap") {
                QProcess helper;
                QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
                environment.insert("HUSHWEND_TEST_STOP_AT", QString::number(stopAt));
                helper.setProcessEnvironment(environment);
                helper.start(QCoreApplication::applicationFilePath(),
                             {AppUpdateHandOver::swapArgument, std::get<QString>(staging), f.target,
                              AppUpdateHandOver::besideTarget(f.target, AppUpdateHandOver::backupPrefix), "bin/hushwend"});
                QVERIFY(helper.waitForFinished(30000));
                QCOMPARE(helper.exitStatus() == QProcess::CrashExit, stopAt >= 0);
            }
        }
        QCOMPARE(AppUpdateManifest::versionIn(f.target), std::optional(expectedVersion));

        // The next start, from the install folder.
        awaitResult(f.installer->recoverPendingUpdate(std::nullopt));
        QVERIFY(isWholeInstall(f.target, expectedVersion));
        QCOMPARE(entriesOf(f.parent), QStringList({"Hushwend"}));
    }

    void installFolderIsTheNearestOfThisProgram()
    {
        const QString top = m_scratch->filePath("opt/Hushwend");
        InstallFolderSpec ours;
        QVERIFY(makeInstallFolder(top, ours));
        InstallFolderSpec other;
        other.identifier = "org.example.Other";
        QVERIFY(makeInstallFolder(top + "/lib/plugin", other));
        QVERIFY(QDir().mkpath(top + "/lib/plugin/bin"));
        QCOMPARE(AppUpdateInstaller::installFolderAbove(top + "/lib/plugin/bin"), top);
        QCOMPARE(AppUpdateInstaller::installFolderAbove(top + "/bin"), top);
        QCOMPARE(AppUpdateInstaller::installFolderAbove(m_scratch->filePath("opt")), QString());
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
        QCOMPARE(AppUpdateHandOver::applyAsAdministrator(f.prepared.applicationPath, f.target, "2.0", "bin/hushwend",
                                                         ::getuid()),
                 1);
        QVERIFY(isWholeInstall(f.target, "1.9"));
        QCOMPARE(entriesOf(f.parent), QStringList({"Hushwend"}));

        InstallationFixture g(*this);
        QVERIFY(g.start());
        QCOMPARE(AppUpdateHandOver::applyAsAdministrator(g.prepared.applicationPath, g.target, "2.0", "bin/hushwend",
                                                         ::getuid()),
                 0);
        QVERIFY(isWholeInstall(g.target, "2.0"));
        QCOMPARE(posixMode(g.target), 0755);
        QCOMPARE(entriesOf(g.parent), QStringList({"Hushwend"}));
        // Not from a folder others may write.
        QVERIFY(::chmod(QFile::encodeName(g.parent).constData(), 0777) == 0);
        QVERIFY(!AppUpdateHandOver::isTrustedPath(g.target + "/bin/hushwend", ::getuid()));
        QCOMPARE(AppUpdateHandOver::applyAsAdministrator(g.prepared.applicationPath, g.target, "2.0", "bin/hushwend",
                                                         ::getuid()),
                 1);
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
        bool start(const InstallFolderSpec &update = {})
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
            prepared = awaitResult(installer->prepare(test.placeDownload(makePackage(update)), "2.0"));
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

    // Every file the manifest lists and nothing else, and a program that starts.
    static bool isWholeInstall(const QString &folder, const QString &version)
    {
        const std::optional<AppUpdateManifest> manifest = AppUpdateManifest::readFrom(folder);
        if (!manifest || manifest->version != version)
            return false;
        const std::optional<AppUpdateManifest> actual = AppUpdateManifest::describe(folder, manifest->identifier,
                                                                                    manifest->version);
        return actual && actual->files == manifest->files
            && AppUpdateHandOver::programAnswers(folder + "/bin/hushwend");
    }

    static QStringList entriesOf(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // A file size limit for this process while it lives; writes past it fail
    // (EFBIG) as on a full disk instead of ending the process.
    class FileSizeLimit {
    public:
        explicit FileSizeLimit(qint64 bytes)
        {
            if (bytes < 0)
                return;
            ::getrlimit(RLIMIT_FSIZE, &m_saved);
            m_signal = std::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit{rlim_t(bytes), m_saved.rlim_max};
            m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        }
        ~FileSizeLimit()
        {
            if (!m_set)
                return;
            ::setrlimit(RLIMIT_FSIZE, &m_saved);
            std::signal(SIGXFSZ, m_signal);
        }

    private:
        struct rlimit m_saved {};
        void (*m_signal)(int) = SIG_DFL;
        bool m_set = false;
    };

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

int main(int argc, char **argv)
{
    // This program is the installer's helper in these tests, as the installed
    // program is in use: it swaps, and stops dead where a test tells it to.
    const QByteArray stopAt = qgetenv("HUSHWEND_TEST_STOP_AT");
    const auto observer = [stopAt](AppUpdateHandOver::SwapStep step) {
        if (!stopAt.isEmpty() && stopAt.toInt() == int(step))
            ::raise(SIGKILL);
    };
    if (const std::optional<int> status = AppUpdateHandOver::runHelperCommand(argc, argv, observer))
        return *status;
    QCoreApplication application(argc, argv);
    TestAppUpdateInstaller test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_appupdateinstaller.moc"
