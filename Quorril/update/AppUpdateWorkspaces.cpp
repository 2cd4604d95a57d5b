/*
 * Manages per-update workspace folders under a root folder. It checks that the root and each entry
 * belong to the effective user and are closed to others, creates uniquely named 0700 folders,
 * lists the existing ones newest first, and deletes them. Every check uses lstat, so a symbolic
 * link is judged as itself and never followed.
 */
#include "AppUpdateWorkspaces.h"

#include "AppUpdateFiles.h"
#include "foundation/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace quorril::AppUpdateWorkspaces {

namespace {

bool statNoFollow(const QString &path, struct stat &info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

bool isOwnedAndPrivate(const QString &path, bool folder)
{
    struct stat info {};
    // A failed lstat, another owner, or any group or other write bit fails at once; an entry that
    // only its owner may write can still be readable by others.
    if (!statNoFollow(path, info) || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)))
        return false;
    return folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

bool usableRoot(const QString &root)
{
    struct stat info {};
    // The folder is created only when lstat fails. An existing root is kept as it is and must then
    // pass the stricter check below, with no group or other bits set at all.
    if (!statNoFollow(root, info) && !PrivateFiles::makePrivateDirectory(root))
        return false;
    return statNoFollow(root, info) && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

QString create(const QString &root)
{
    if (!usableRoot(root))
        return {};
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = root + QLatin1Char('/') + QLatin1String(namePrefix) + uuid;
    // No retry: an existing name, or a root that has gone, yields an empty string.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return {};
    return path;
}

QStringList pending(const QString &root)
{
    if (!usableRoot(root))
        return {};
    struct Entry {
        QString path;
        qint64 modified;
    };
    QList<Entry> entries;
    // Hidden entries are skipped, as is anything another user could have placed or changed.
    // The prefix is compared here: a name filter would compile a regular expression at every start.
    const QStringList names = QDir(root).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String(namePrefix), Qt::CaseInsensitive))
            continue;
        const QString path = root + QLatin1Char('/') + name;
        struct stat info {};
        // isOwnedAndPrivate rejects links, plain files and entries of other users; the second
        // lstat only fetches the time.
        if (!isOwnedAndPrivate(path, true) || !statNoFollow(path, info))
            continue;
        // Modification time in nanoseconds: 12 s and 5 ns become 12000000005.
        entries.append({path, qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec});
    }
    // A stable sort keeps the directory listing order for equal times.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.modified > b.modified; });
    QStringList result;
    for (const Entry &entry : std::as_const(entries))
        result.append(entry.path);
    return result;
}

void remove(const QString &workspace)
{
    // An empty path, or one that fails the ownership check, is left alone.
    if (!workspace.isEmpty() && isOwnedAndPrivate(workspace, true))
        AppUpdateFiles::removeTree(workspace);
}

} // namespace quorril::AppUpdateWorkspaces
