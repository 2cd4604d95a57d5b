// The session file: layout, sealing, tampering, another machine, permissions,
// and that an independent AES-GCM implementation opens it with the same key.
#include "LogCapture.h"
#include "TestSupport.h"
#include "foundation/Preferences.h"
#include "service/AppAPIError.h"
#include "service/EncryptedSessionStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorril;
using hushwend::test::posixMode;

namespace {
// Machine name every store here is keyed to unless a test passes another; the key comes from the
// key material and this name, so another name gives another key.
const QString kMachine = QStringLiteral("machine-A");

// The session that the tests save and compare: token, e-mail, a timestamp with a millisecond part,
// and two instances, one with an imei and one without.
PersistedAuthenticationSession sampleSession()
{
    VirtualCharacterInfo withImei;
    withImei.instanceId = QStringLiteral("inst-1");
    // The imei keeps its surrounding spaces, so the loaded session only compares equal if they
    // come back as given.
    withImei.imei = QStringLiteral(" 860000000000104 ");
    withImei.serialNumber = QStringLiteral("KXRVO104");
    VirtualCharacterInfo withoutImei;
    withoutImei.serialNumber = QStringLiteral("KXRVO108");
    // Only the serial number is set, which is why the saved JSON omits the imei key for this
    // instance.
    return {QStringLiteral("secret-token"), QStringLiteral("sage@example.com"),
            QDateTime::fromMSecsSinceEpoch(1'790'000'000'123, Qt::UTC), {withImei, withoutImei}};
}

// Gives an empty array when the file cannot be opened, so a missing file reads like an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates so a shorter replacement leaves no old bytes behind; a failed QVERIFY returns from
// this helper only, not from the calling test.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}
} // namespace

class TestEncryptedSessionStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_dir;

    // An empty material lets the store pick its own; keyMaterialComesFromTheSetting shows that
    // this is the preference when set and the default otherwise.
    EncryptedSessionStore store(const QString &machine = kMachine, std::optional<QString> material = {})
    {
        return EncryptedSessionStore({m_dir.path(), machine, material});
    }

private Q_SLOTS:
    void initTestCase() { hushwend::test::isolateUserFolders(m_home); }

    // Empties and recreates the base folder before each test, so load before any save finds
    // nothing.
    void init()
    {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    void roundTripAndLayout()
    {
        auto s = store();
        QVERIFY(!s.load());
        s.save(sampleSession());
        QCOMPARE(s.load(), std::optional(sampleSession()));
        QVERIFY(s.filePath().endsWith(QStringLiteral("/authentication-session.v1.enc")));
        // The session file sits in its own folder, whose parent is the base folder passed in.
        QCOMPARE(QFileInfo(s.directoryPath()).dir().path(), m_dir.path());

        const QByteArray file = readFile(s.filePath());
        QVERIFY(file.startsWith("QMR1"));
        QVERIFY(!file.contains("secret-token"));
        // Opening with a key derived again from the default material and kMachine gives back the
        // plain JSON, whose length the size check needs.
        const QByteArray json = *EncryptedSessionStore::open(file, EncryptedSessionStore::deriveKey(
                                                                          EncryptedSessionStore::defaultKeyMaterial(), kMachine));
        // Layout is a 4-byte magic, a 12-byte nonce, ciphertext as long as the JSON and a 16-byte
        // tag; a 300-byte JSON makes a 332-byte file.
        QCOMPARE(file.size(), 4 + 12 + json.size() + 16);
        // The instance without an imei is written without that key.
        const QJsonArray infos = QJsonDocument::fromJson(json).object().value("virtualCharacterInfos").toArray();
        QVERIFY(infos.at(0).toObject().contains("imei"));
        QVERIFY(!infos.at(1).toObject().contains("imei"));
    }

    void emptyInstanceListRoundTrips()
    {
        auto s = store();
        PersistedAuthenticationSession session = sampleSession();
        session.virtualCharacterInfos.clear();
        s.save(session);
        QCOMPARE(s.load(), std::optional(session));
    }

    void freshNoncePerSave()
    {
        auto s = store();
        s.save(sampleSession());
        const QByteArray first = readFile(s.filePath());
        s.save(sampleSession());
        const QByteArray second = readFile(s.filePath());
        QVERIFY(first != second);
        // Bytes 4 to 15 are the nonce, so the files differ because each save draws a new one.
        QVERIFY(first.mid(4, 12) != second.mid(4, 12));
        // Putting the older file back shows that load does not depend on which save came last.
        writeFile(s.filePath(), first);
        QCOMPARE(s.load(), std::optional(sampleSession()));
    }

    void damagedFileLoadsAsNone_data()
    {
        // Each row names the first byte of one region: magic at 0, nonce at 4, ciphertext at 20
        // after the 16 header bytes, and -1 for the final tag byte.
        QTest::addColumn<int>("offset"); // -1: the last byte
        QTest::newRow("header") << 0;
        QTest::newRow("nonce") << 4;
        QTest::newRow("ciphertext") << 20;
        QTest::newRow("tag") << -1;
    }

    void damagedFileLoadsAsNone()
    {
        QFETCH(int, offset);
        auto s = store();
        s.save(sampleSession());
        QByteArray file = readFile(s.filePath());
        // With offset -1 and a 332-byte file, at becomes 331, the last tag byte.
        const int at = offset < 0 ? int(file.size()) - 1 : offset;
        file[at] = char(file.at(at) ^ 0x01);
        writeFile(s.filePath(), file);
        // Capture starts after the save, so only messages from the failed load are counted.
        hushwend::test::LogCapture log("hushwend.service");
        QVERIFY(!s.load());
        QVERIFY2(QFile::exists(s.filePath()), "loading never deletes the file");
        QCOMPARE(log.messages().size(), 1);
    }

    void shortOrForeignFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // 4 magic bytes plus 27 make 31, one short of the 32 bytes of magic, nonce and tag that
        // even an empty plaintext needs.
        QTest::newRow("31 bytes") << QByteArray("QMR1").append(27, 'x');
        // Long enough for a full layout, so only the magic rejects it.
        QTest::newRow("other magic") << QByteArray("QMR2").append(60, 'x');
    }

    void shortOrForeignFiles()
    {
        QFETCH(QByteArray, content);
        auto s = store();
        QDir().mkpath(s.directoryPath());
        writeFile(s.filePath(), content);
        QVERIFY(!s.load());
    }

    void anotherMachineOrKeyMaterialCannotOpen()
    {
        store().save(sampleSession());
        QVERIFY(!store(QStringLiteral("machine-B")).load());
        // The right machine with other material still gives another key, so authentication fails.
        QVERIFY(!store(kMachine, QStringLiteral("org.example.other.key-material.for.testing.only.|")).load());
        // Passing the default material explicitly must open the file just as passing none does.
        QVERIFY(store(kMachine, EncryptedSessionStore::defaultKeyMaterial()).load());
    }

    void keyMaterialComesFromTheSetting()
    {
        // Pins the default material's length and last character; changing it would make every
        // stored file unreadable.
        QCOMPARE(EncryptedSessionStore::defaultKeyMaterial().size(), 49);
        QVERIFY(EncryptedSessionStore::defaultKeyMaterial().endsWith('|'));
        store().save(sampleSession());
        // The preference replaces the key material for stores made afterwards, so the file saved
        // with the default no longer opens.
        Preferences::standard().setString(EncryptedSessionStore::keyMaterialPreferenceKey,
                                          QStringLiteral("org.example.rotated.key-material.for.tests.only|"));
        QVERIFY(!store().load());
        Preferences::standard().remove(EncryptedSessionStore::keyMaterialPreferenceKey);
        QVERIFY(store().load());
    }

    // A correctly sealed file whose JSON lacks email must still load as none: decryption succeeds
    // but the session cannot be read.
    void plaintextWithoutEmailIsUnreadable()
    {
        auto s = store();
        QDir().mkpath(s.directoryPath());
        QJsonObject json = sampleSession().toJson();
        json.remove("email");
        const QByteArray key = EncryptedSessionStore::deriveKey(EncryptedSessionStore::defaultKeyMaterial(), kMachine);
        writeFile(s.filePath(), *EncryptedSessionStore::seal(QJsonDocument(json).toJson(), key));
        QVERIFY(!s.load());
    }

    void permissions()
    {
        auto s = store();
        QDir().mkpath(s.directoryPath());
        // The folder starts open to group and others, so the checks below show that save tightens
        // an existing folder, not only a new one.
        QFile::setPermissions(s.directoryPath(), QFileDevice::Permissions(0x7755));
        s.save(sampleSession());
        QCOMPARE(posixMode(s.directoryPath()), 0700);
        QCOMPARE(posixMode(s.filePath()), 0600);
    }

    void deleteSession()
    {
        auto s = store();
        s.deleteSession(); // a missing file is no failure
        s.save(sampleSession());
        s.deleteSession();
        QVERIFY(!QFile::exists(s.filePath()));
        // Only the file goes; the folder stays.
        QVERIFY(QDir(s.directoryPath()).exists());
    }

    void saveFailureIsUnavailable()
    {
        // The base folder is a file: the session folder cannot be made.
        const QString blocked = m_dir.filePath("blocked");
        writeFile(blocked, "x");
        // Built directly because the helper always uses m_dir as base.
        EncryptedSessionStore s({blocked, kMachine, {}});
        hushwend::test::LogCapture log("hushwend.service");
        QVERIFY_THROWS_EXCEPTION(AuthenticationStorageError, s.save(sampleSession()));
        QCOMPARE(log.messages().size(), 1);
        QVERIFY2(log.text().contains("cannot create the session folder"), qPrintable(log.text()));
    }

    void machineIdentityPrefersMachineId()
    {
        QFile file(QStringLiteral("/etc/machine-id"));
        if (!file.open(QIODevice::ReadOnly) || file.readAll().trimmed().isEmpty())
            QSKIP("no /etc/machine-id here");
        // readAll above left the position at the end, so it is reset before reading again.
        file.seek(0);
        // The identity is the trimmed contents, so a trailing newline is not part of it.
        QCOMPARE(EncryptedSessionStore::machineIdentity(), QString::fromUtf8(file.readAll()).trimmed());
    }

    // Python's cryptography package fixes the format: key is SHA-256 of material then machine name
    // in UTF-8, nonce is bytes 4 to 15, ciphertext and tag follow, and the magic is the associated
    // data.
    void opensWithAnIndependentImplementation()
    {
        const QString python = QStringLiteral("/usr/bin/python3");
        if (QProcess::execute(python, {"-c", "import cryptography.hazmat.primitives.ciphers.aead"}) != 0)
            QSKIP("python3-cryptography is not installed");
        store().save(sampleSession());
        // The key is derived again on the Python side from the same inputs.
        const QString script = QStringLiteral(R"(
import hashlib, json, sys
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
material, machine, path = sys.argv[1:4]
key = hashlib.sha256((material + machine).encode("utf-8")).digest()
data = open(path, "rb").read()
assert data[:4] == b"QMR1"
plain = AESGCM(key).decrypt(data[4:16], data[16:], data[:4])
print(json.loads(plain)["token"])
)");
        QProcess process;
        // Material, machine name and path go in the order the script unpacks them.
        process.start(python, {"-c", script, EncryptedSessionStore::defaultKeyMaterial(), kMachine, store().filePath()});
        QVERIFY(process.waitForFinished(20000));
        QCOMPARE(process.exitCode(), 0);
        // The script prints the decrypted token, so a match proves the JSON decrypted and parsed.
        QCOMPARE(process.readAllStandardOutput().trimmed(), QByteArray("secret-token"));
    }
};

QTEST_GUILESS_MAIN(TestEncryptedSessionStore)
#include "tst_encrypted_session_store.moc"
