#include "AppUpdateHandOver.h"

#include "AppUpdateInstaller.h"
#include "AppUpdateManifest.h"
#include "AppUpdatePackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorril::AppUpdateHandOver {

const char *const updaterScript = R"(#!/bin/sh
set -u
target=$1
replacement=$2
backup=$3
workspace=$4
app_pid=$5
program=$6

log_update() {
    /usr/bin/logger -t VantelleUpdater -- "$1" 2>/dev/null || true
}

open_target() {
    (cd / && exec /usr/bin/nohup "$target/$program" </dev/null >/dev/null 2>&1 &)
}

while kill -0 "$app_pid" 2>/dev/null; do
    /bin/sleep 0.2
done

had_target=0
if [ -e "$target" ]; then
    if ! /bin/mv -- "$target" "$backup"; then
        log_update "Could not move the existing app to its backup."
        open_target
        /bin/rm -rf -- "$workspace"
        exit 1
    fi
    had_target=1
fi

if /bin/mv -- "$replacement" "$target"; then
    open_target
    log_update "Update installed and the new app was opened."
    /bin/rm -rf -- "$backup" "$workspace"
    exit 0
fi

log_update "Could not move the replacement app into place."
if [ "$had_target" = 1 ]; then
    /bin/mv -- "$backup" "$target"
    open_target
fi
/bin/rm -rf -- "$workspace"
exit 1
)";

const char *const relaunchScript = R"(while kill -0 "$1" 2>/dev/null; do
    /bin/sleep 0.2
done
cd / && exec "$2" </dev/null
)";

namespace {

constexpr auto ownerOnlyFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

bool copyFile(const QString &from, const QString &to, bool executable)
{
    // Never through a link: the source folder belongs to someone with fewer rights.
    const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0)
        return false;
    QFile in;
    if (!in.open(source, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(source);
        return false;
    }
    const int sink = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            executable ? 0755 : 0644);
    if (sink < 0)
        return false;
    QFile out;
    if (!out.open(sink, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(sink);
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
    }
    return out.flush() && ::fchmod(sink, executable ? 0755 : 0644) == 0;
}

bool copyTree(const QString &from, const QString &to)
{
    const QStringList names = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        struct stat info {};
        if (::lstat(QFile::encodeName(source).constData(), &info) != 0)
            return false;
        if (S_ISDIR(info.st_mode)) {
            if (::mkdir(QFile::encodeName(target).constData(), 0755) != 0 || ::chmod(QFile::encodeName(target).constData(), 0755) != 0
                || !copyTree(source, target))
                return false;
        } else if (!S_ISREG(info.st_mode) || !copyFile(source, target, info.st_mode & 0111)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isTrustedPath(const QString &path, uint owner)
{
    QString current = QFileInfo(path).canonicalFilePath();
    if (current.isEmpty())
        return false;
    for (;;) {
        struct stat info {};
        if (::stat(QFile::encodeName(current).constData(), &info) != 0 || (info.st_uid != 0 && info.st_uid != owner)
            || (info.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
        if (current == QLatin1String("/"))
            return true;
        current = QFileInfo(current).absolutePath();
    }
}

int applyAsAdministrator(const QString &replacement, const QString &target, const QString &expectedVersion,
                         uint trustedOwner)
{
    const std::optional<QString> installedVersion = AppUpdateManifest::versionIn(target);
    const QString parent = QFileInfo(target).absolutePath();
    if (!installedVersion || !isTrustedPath(parent, trustedOwner) || !QFileInfo(replacement).isDir())
        return 1;
    const auto uniqueName = [&parent](const char *prefix) {
        return parent + QLatin1Char('/') + QLatin1String(prefix)
            + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    };
    // The copy is made where the user cannot write, and only that copy is checked and installed.
    const QString staged = uniqueName(".VantelleStaging-");
    if (!QDir().mkdir(staged, ownerOnlyFolder)) // not created over an existing one
        return 1;
    const AppUpdatePackage::Expectation expectation{QString::fromLatin1(AppUpdateInstaller::applicationIdentifier),
                                                    expectedVersion, *installedVersion,
                                                    AppUpdateSignature::pinnedPublicKey()};
    if (!copyTree(replacement, staged) || AppUpdatePackage::verifyApplication(staged, expectation)
        || ::chmod(QFile::encodeName(staged).constData(), 0755) != 0) {
        QDir(staged).removeRecursively();
        return 1;
    }
    const QString backup = uniqueName(".VantelleBackup-");
    if (::rename(QFile::encodeName(target).constData(), QFile::encodeName(backup).constData()) != 0) {
        QDir(staged).removeRecursively();
        return 1;
    }
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        ::rename(QFile::encodeName(backup).constData(), QFile::encodeName(target).constData());
        QDir(staged).removeRecursively();
        return 1;
    }
    QDir(backup).removeRecursively();
    return 0;
}

} // namespace quorril::AppUpdateHandOver
