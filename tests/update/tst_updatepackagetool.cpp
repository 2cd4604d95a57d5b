/*
 * Runs the package-building tool as a separate process with a test Ed25519 key, then checks its
 * zip with the same AppUpdatePackage unpack and verify steps clients use. initTestCase writes the
 * key as PEM once. Each test rebuilds an install folder in the scratch directory, then either
 * verifies the package for several spellings of the folder argument or checks that bad version
 * text fails with no zip written.
 */
#include "UpdatePackageFixture.h"
#include "update/AppUpdatePackage.h"

#include <QProcess>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace quorril;
using namespace hushwend::test;

namespace {

bool writePrivateKeyPem(const QString &path)
{
    // The raw test key is wrapped as an Ed25519 key and written as unencrypted PEM, since no
    // cipher is given.
    const QByteArray raw = testPrivateKey();
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(raw.constData()),
                                     raw.size()),
        &EVP_PKEY_free);
    std::unique_ptr<FILE, decltype(&fclose)> file(fopen(QFile::encodeName(path).constData(), "w"), &fclose);
    // Fails if the key cannot be built or the file cannot be opened; fclose runs on return,
    // flushing the PEM before the tool reads it.
    return key && file && PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
}

} // namespace

class TestUpdatePackageTool : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(writePrivateKeyPem(m_scratch.filePath("key.pem"))); }

    // However the folder is named, the package is one every client accepts.
    void folderNamedAnyWayMakesAPackageClientsAccept_data()
    {
        QTest::addColumn<QString>("workingFolder"); // below the scratch folder
        QTest::addColumn<QString>("folderArgument");
        QTest::newRow("the folder itself") << "Hushwend" << ".";
        // From the bin folder, "../../" leads back up to the install folder.
        QTest::newRow("up and back") << "Hushwend/bin" << "../../Hushwend/";
        QTest::newRow("trailing slash") << "" << "Hushwend/";
    }

    void folderNamedAnyWayMakesAPackageClientsAccept()
    {
        QFETCH(QString, workingFolder);
        QFETCH(QString, folderArgument);
        const QString folder = m_scratch.filePath("Hushwend");
        QDir(folder).removeRecursively();
        InstallFolderSpec spec;
        QVERIFY(makeInstallFolder(folder, spec));
        const QString zip = m_scratch.filePath("out.zip");
        QFile::remove(zip);
        QProcess tool;
        // Relative folder arguments resolve against this working folder.
        tool.setWorkingDirectory(m_scratch.filePath(workingFolder));
        tool.start(HUSHWEND_UPDATE_PACKAGE_TOOL,
                   {"--key", m_scratch.filePath("key.pem"), "--version", "2.0", folderArgument, zip});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());

        QTemporaryDir unpacked;
        // unpack returns nothing on success.
        QVERIFY(!AppUpdatePackage::unpack(zip, unpacked.path()));
        const QStringList folders = AppUpdatePackage::applicationFolders(unpacked.path());
        // Exactly one application folder, named after the source folder however it was given.
        QCOMPARE(folders, QStringList({unpacked.filePath("Hushwend")}));
        // Identifier, new version 2.0, current version 1.9 and the public key matching the signing
        // key.
        const AppUpdatePackage::Expectation expectation{spec.identifier, "2.0", "1.9", testPublicKey()};
        QCOMPARE(AppUpdatePackage::verifyApplication(folders.first(), expectation), std::nullopt);
    }

    void badVersionTextIsRefused_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("words") << "latest";
        QTest::newRow("empty") << "";
        QTest::newRow("leading v") << "v2.0";
    }

    void badVersionTextIsRefused()
    {
        QFETCH(QString, version);
        const QString folder = m_scratch.filePath("Hushwend");
        QDir(folder).removeRecursively();
        QVERIFY(makeInstallFolder(folder));
        const QString zip = m_scratch.filePath("refused.zip");
        QProcess tool;
        tool.start(HUSHWEND_UPDATE_PACKAGE_TOOL, {"--key", m_scratch.filePath("key.pem"), "--version", version, folder, zip});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY(tool.exitCode() != 0);
        // A refused version leaves no zip, not even a partial one.
        QVERIFY(!QFileInfo::exists(zip));
    }

private:
    QTemporaryDir m_scratch;
};

QTEST_GUILESS_MAIN(TestUpdatePackageTool)
#include "tst_updatepackagetool.moc"
