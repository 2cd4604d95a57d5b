// The program's peak memory while hostile bodies arrive and an oversized
// manifest is checked: each case keeps this whole process under 100 MiB, as
// a body is taken piece by piece and refused at its limit.
#include "AwaitResult.h"
#include "FloodServer.h"
#include "TestSupport.h"
#include "UpdatePackageFixture.h"
#include "common/RemoteImageDownloader.h"
#include "ManualClock.h"
#include "ScriptedHttpServer.h"
#include "service/AppAPIClient.h"
#include "service/AppAPIError.h"
#include "update/AppUpdateAPIClient.h"
#include "update/AppUpdateWorkspaces.h"

#include <QTest>

#include <archive.h>
#include <archive_entry.h>

using namespace quorril;
using namespace hushwend::test;
using Kind = AppUpdateError::Kind;

namespace {

// 100 MiB, the peak each case must stay under.
constexpr qint64 peakLimit = qint64(100) << 20;

// The most memory this process has held so far (VmHWM).
qint64 peakMemory()
{
    // Linux only; a missing file or field gives -1, which cleanup counts as a failure.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// A zip holding an install folder whose manifest.json is `manifestBytes`
// long (valid JSON, padded with spaces), written piece by piece.
bool writeOversizedPackage(const QString &zipPath, qint64 manifestBytes)
{
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    if (archive_write_set_format_zip(writer.get()) != ARCHIVE_OK
        || archive_write_open_filename(writer.get(), QFile::encodeName(zipPath).constData()) != ARCHIVE_OK)
        return false;
    const auto add = [&](const char *name, qint64 size, const std::function<bool()> &data) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), name);
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // The entry's size is declared in its header up front, so the data that follows can be
        // written in pieces.
        archive_entry_set_size(entry.get(), size);
        return archive_write_header(writer.get(), entry.get()) == ARCHIVE_OK && data();
    };
    // A valid JSON head; the trailing spaces keep the whole manifest valid JSON.
    const QByteArray head = R"({"identifier":"com.hushwend.Hushwend","version":"2.0","files":{}})";
    const QByteArray padding(1 << 20, ' ');
    const bool written = add("Hushwend/manifest.json", manifestBytes, [&] {
        // For 150 MiB, left is 150 MiB minus the head's length, written in 1 MiB pieces so the
        // writer never holds the whole manifest.
        qint64 left = manifestBytes - head.size();
        if (archive_write_data(writer.get(), head.constData(), head.size()) != head.size())
            return false;
        while (left > 0) {
            const qint64 piece = std::min<qint64>(left, padding.size());
            if (archive_write_data(writer.get(), padding.constData(), size_t(piece)) != piece)
                return false;
            left -= piece;
        }
        return true;
    }) && add("Hushwend/manifest.sig", 64, [&] {
        const QByteArray signature(64, '\0');
        return archive_write_data(writer.get(), signature.constData(), 64) == 64;
    });
    return written && archive_write_close(writer.get()) == ARCHIVE_OK;
}

} // namespace

class TestBoundedDownloads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.9"));
        isolateUserFolders(m_home);
    }

    // Runs after every case; VmHWM never falls, so each check covers all cases run so far.
    void cleanup()
    {
#ifndef __SANITIZE_ADDRESS__ // the address sanitizer's shadow memory alone passes the limit
        const qint64 peak = peakMemory();
        QVERIFY2(peak > 0 && peak < peakLimit, qPrintable(QStringLiteral("peak memory %1 MiB").arg(peak >> 20)));
#endif
    }

    void endlessUpdateDownload()
    {
        FloodServer server(-1);
        ManualClock clock;
        AppUpdateInstaller::Configuration configuration;
        configuration.workspaceRoot = m_home.filePath("updates");
        configuration.publicKey = testPublicKey();
        configuration.maxDownloadBytes = qint64(400) << 20;
        AppUpdateInstaller installer(configuration, clock);
        const AppUpdateInfo update{"2.0", server.url("/p.zip"), "notes", true, false};
        // The refused download ends as invalidDownload and leaves no pending workspace behind.
        QCOMPARE(failureOf<AppUpdateError>(installer.download(update, {})), std::optional(AppUpdateError{Kind::invalidDownload}));
        QCOMPARE(AppUpdateWorkspaces::pending(configuration.workspaceRoot), QStringList());
    }

    // Stopped at its cap, whether announced or not: an invalid reply, not a network failure.
    void versionCheckReplyOfHundredsOfMegabytes_data()
    {
        QTest::addColumn<FloodServer::Framing>("framing");
        QTest::newRow("chunked") << FloodServer::Framing::chunked;
        QTest::newRow("announced length") << FloodServer::Framing::announcedLength;
    }

    void versionCheckReplyOfHundredsOfMegabytes()
    {
        QFETCH(FloodServer::Framing, framing);
        // 200 MiB of body, sent in the framing chosen by the row.
        FloodServer server(qint64(200) << 20, framing);
        AppUpdateAPIClient client(server.url("/app-api"));
        QCOMPARE(failureOf<AppUpdateError>(client.check("1.9")), std::optional(AppUpdateError{Kind::invalidResponse}));
    }

    // A few kilobytes that unpack to tens of megabytes: Qt's decompression stops
    // it long before the reader's cap, and that is no network failure either.
    void versionCheckReplyThatUnpacksPastItsLimit()
    {
        ScriptedHttpServer server;
        QVERIFY(server.listen());
        // qCompress puts a four-byte length before the zlib stream; dropping it leaves data served
        // as deflate, and 32 MiB of spaces shrinks to a few kilobytes.
        const QByteArray deflated = qCompress(QByteArray(32 << 20, ' '), 9).mid(4); // without Qt's length prefix
        server.setResponse("/app-api/config/getVersion",
                           {200, deflated, true, std::nullopt, -1, "Content-Encoding: deflate\r\n"});
        AppUpdateAPIClient client(server.url("/app-api"));
        QCOMPARE(failureOf<AppUpdateError>(client.check("1.9")), std::optional(AppUpdateError{Kind::invalidResponse}));
    }

    void serviceReplyOfHundredsOfMegabytes()
    {
        FloodServer server(qint64(200) << 20);
        // The callback supplies no token.
        AppAPIClient client([] { return std::optional<QString>(); }, server.url("/app-api"));
        // Only the kind of the error is checked, since its other contents vary.
        const std::optional<AppAPIError> error = failureOf<AppAPIError>(client.login("a@example.org", "123456"));
        QVERIFY(error);
        QCOMPARE(error->kind(), AppAPIError::Kind::invalidResponse);
    }

    void endlessImage()
    {
        FloodServer server(-1);
        RemoteImageDownloader downloader;
        std::optional<RemoteImageDownloader::Result> result;
        downloader.fetch(server.url("/image.png"), this, [&result](const auto &done) { result = done; });
        // Up to 60 seconds for the downloader to give up on the endless body.
        QTRY_VERIFY_WITH_TIMEOUT(result, 60000);
        QVERIFY(!result->ok);
        QVERIFY(result->bytes.isEmpty());
    }

    void manifestOfHundredsOfMegabytes()
    {
        ManualClock clock;
        AppUpdateInstaller::Configuration configuration;
        configuration.workspaceRoot = m_home.filePath("updates");
        configuration.publicKey = testPublicKey();
        AppUpdateInstaller installer(configuration, clock);
        // The zip sits in a workspace created as prepare expects; after the refusal the whole
        // workspace must be gone.
        const QString workspace = AppUpdateWorkspaces::create(configuration.workspaceRoot);
        const QString zip = workspace + "/update.zip";
        // A manifest larger than peakLimit, so the check fails unless it is read without holding
        // it all.
        QVERIFY(writeOversizedPackage(zip, qint64(150) << 20));
        QCOMPARE(failureOf<AppUpdateError>(installer.prepare({zip, workspace}, "2.0")),
                 std::optional(AppUpdateError{Kind::invalidApplication}));
        QVERIFY(!QFileInfo::exists(workspace));
    }

private:
    // Serves as the home that isolateUserFolders points the user folders at; the workspace roots
    // lie below it.
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestBoundedDownloads)
#include "tst_boundeddownloads.moc"
