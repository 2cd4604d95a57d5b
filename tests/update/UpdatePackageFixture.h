#pragma once

#include "UpdatePackaging.h"
#include "update/AppUpdateInstaller.h"
#include "update/AppUpdateManifest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace hushwend::test {

// The key pair of the tests; programs built for tests pin its public half.
inline QByteArray testPrivateKey()
{
    return QByteArray::fromHex("4836722f6b03610bd2f60a870858629d9c2ab3ee39543759d9d9fbe13135054d");
}
inline QByteArray testPublicKey()
{
    return QByteArray::fromHex("4889d1987c074458dc5fcf7e2ea4a0f65c109a647b62985f61ae5712035ace7f");
}

inline bool writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        return false;
    file.close();
    return !permissions || file.setPermissions(permissions);
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small install folder: a program that answers --version and, when
// started, writes what it sees of QT_XCB_NO_MITSHM beside the file named by
// $HUSHWEND_TEST_STARTED and then, last, its version into that file, so that
// a test that sees the version may read the rest; and data files.
struct InstallFolderSpec {
    QString version = QStringLiteral("2.0");
    QString identifier = QString::fromLatin1(quorril::AppUpdateInstaller::applicationIdentifier);
    QByteArray privateKey = testPrivateKey();
    // Signed as executable (and installed so).
    bool programExecutable = true;
    // The shell lines that answer --version.
    QByteArray answer = "echo Hushwend; exit 0";
    // Runs after the manifest is signed: a chance to tamper with the folder.
    std::function<void(const QString &folder)> afterSigning;
};

inline bool makeInstallFolder(const QString &folder, const InstallFolderSpec &spec = {})
{
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    const auto plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    const QByteArray program = "#!/bin/sh\nif [ \"${1-}\" = --version ]; then " + spec.answer + "; fi\n"
        "printf '%s' \"${QT_XCB_NO_MITSHM-unset}\" > \"$HUSHWEND_TEST_STARTED.environment\"\n"
        "printf '%s' '" + spec.version.toUtf8() + "' > \"$HUSHWEND_TEST_STARTED\"\n";
    if (!writeFile(folder + "/bin/hushwend", program, spec.programExecutable ? executable : plain)
        || !writeFile(folder + "/share/hushwend/notes.txt", "Breathe in, breathe out.\n")
        || !writeFile(folder + "/share/hushwend/chime.raw", QByteArray(64 * 1024, '\x42'))
        || !packaging::writeSignedManifest(folder, spec.identifier, spec.version, spec.privateKey))
        return false;
    if (spec.afterSigning)
        spec.afterSigning(folder);
    return true;
}

// The zip of an install folder made from `spec`, under the top folder "Hushwend".
inline QByteArray makePackage(const InstallFolderSpec &spec = {},
                              const std::function<void(QList<packaging::ZipEntry> &)> &editEntries = {})
{
    QTemporaryDir scratch;
    const QString folder = scratch.filePath("Hushwend");
    if (!makeInstallFolder(folder, spec))
        return {};
    QList<packaging::ZipEntry> entries = packaging::entriesOf(folder, "Hushwend");
    if (editEntries)
        editEntries(entries);
    const QString zip = scratch.filePath("package.zip");
    return packaging::writeZip(zip, entries) ? readFile(zip) : QByteArray();
}

} // namespace hushwend::test
