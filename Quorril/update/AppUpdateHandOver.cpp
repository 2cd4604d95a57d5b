/*
 * Replaces a running install folder with a verified new one, using folders created beside it so
 * that every rename stays on one file system. stage() copies, verifies, seals and test-starts the
 * new version under a hidden staging name. swapIn() trades it with the target under the parent
 * folder's lock, keeps the old version until the new program answers, and otherwise trades back.
 * It falls back to two plain renames where the exchanging rename is unsupported.
 * removeInterruptedSwaps() clears leftovers only when it gets that same lock without waiting, so
 * it never touches a swap in progress.
 */
#include "AppUpdateHandOver.h"

#include "AppUpdateFiles.h"
#include "foundation/ProgramEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorril::AppUpdateHandOver {

// The helper and the program started afterwards get no copy of descriptor 9, and the shell closes
// its own copy before opening the program, so the hand-over lock is let go before any new launch.
// The cases match SwapResult's values; 2 and any other status fall to the last case. The workspace
// is removed whatever the outcome, and the script's own status is true only for 0.
const char *const updaterScript = R"(#!/bin/sh
set -u
target=$1
replacement=$2
backup=$3
workspace=$4
app_pid=$5
program=$6
helper=$7

log_update() {
    /usr/bin/logger -t VantelleUpdater -- "$1" 2>/dev/null || true
}

open_target() {
    (cd / && exec /usr/bin/nohup "$target/$program" </dev/null >/dev/null 2>&1 &)
}

while kill -0 "$app_pid" 2>/dev/null; do
    /bin/sleep 0.2
done

"$helper" --swap-update "$replacement" "$target" "$backup" "$program" </dev/null 9>&-
status=$?
exec 9>&-
open_target
case $status in
0) log_update "Update installed and the new app was opened." ;;
1) log_update "Could not move the existing app to its backup." ;;
3) log_update "The new app did not start; the previous version was restored." ;;
4) log_update "The new app did not start, and the previous version could not be restored." ;;
*) log_update "Could not move the replacement app into place." ;;
esac
/bin/rm -rf -- "$workspace"
[ "$status" = 0 ]
)";

// The first argument is polled with kill -0 every 0.2 s until no such process is left; the second
// is then started from / with its input from /dev/null.
const char *const relaunchScript = R"(while kill -0 "$1" 2>/dev/null; do
    /bin/sleep 0.2
done
cd / && exec "$2" </dev/null
)";

namespace {

using Kind = AppUpdateError::Kind;

// Generous for a program that only prints its version, on a machine busy with other work.
constexpr int answerTimeoutMs = 30'000;

// Paths go to the system calls in the local file-name encoding, the same one QFile uses.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Both paths are resolved like plain rename() paths. On failure errno is left for the caller,
// which swapIn() reads to choose the two-step fallback.
bool renameTo(const QString &from, const QString &to, unsigned int flags)
{
    return ::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(), flags) == 0;
}

// A plain rename, for file systems that take no flags.
bool moveTo(const QString &from, const QString &to)
{
    return ::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

// lstat, so a link counts as present even when what it points at is gone.
bool exists(const QString &path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0;
}

// For file systems without an exchanging rename: the old folder aside, then
// the new one in. Between the two the install folder is missing.
SwapResult swapInTwoSteps(const QString &staged, const QString &target, const QString &backup,
                          const QString &program, const SwapObserver &observer)
{
    // The parent holds the target, staging and backup entries; syncing it makes the renames
    // durable.
    const QString parent = QFileInfo(target).absolutePath();
    // Nothing has moved yet; only the staged copy is dropped, and the target stays as it was.
    if (!moveTo(target, backup)) {
        AppUpdateFiles::removeTree(staged);
        return SwapResult::oldNotMovedAside;
    }
    // Tries to put the old folder back under the target name before dropping the staged copy.
    if (!moveTo(staged, target)) {
        moveTo(backup, target);
        AppUpdateFiles::removeTree(staged);
        return SwapResult::newNotMovedIn;
    }
    AppUpdateFiles::syncFolder(parent);
    // Both steps are reported together because the first rename here already gave the old folder
    // its backup name.
    if (observer) {
        observer(SwapStep::exchanged);
        observer(SwapStep::backupNamed);
    }
    // The undo moves the new folder back to the staging name first, so the backup can take the
    // target name. If either rename fails, the folders are left where they are.
    if (!programAnswers(target + QLatin1Char('/') + program)) {
        if (moveTo(target, staged) && moveTo(backup, target)) {
            AppUpdateFiles::syncFolder(parent);
            AppUpdateFiles::removeTree(staged);
            return SwapResult::restored;
        }
        return SwapResult::notRestored;
    }
    if (observer)
        observer(SwapStep::newProgramAnswered);
    // The backup is removed only after the new program has answered, so a failed check can still
    // restore it.
    AppUpdateFiles::removeTree(backup);
    return SwapResult::installed;
}

} // namespace

// For example, a target of /opt/App gives /opt/ followed by the prefix and a new upper-case UUID
// without braces. The name is in the same folder, and so on the same file system, as the target.
QString besideTarget(const QString &target, const char *prefix)
{
    return QFileInfo(target).absolutePath() + QLatin1Char('/') + QLatin1String(prefix)
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::variant<QString, AppUpdateError> stage(const QString &replacement, const QString &target, const QString &program,
                                            const AppUpdatePackage::Expectation &expectation)
{
    const QString staged = besideTarget(target, stagingPrefix);
    // Private while it is filled; not created over anything already there.
    if (::mkdir(encoded(staged).constData(), 0700) != 0)
        return AppUpdateError{Kind::installationFailed};
    // Every failure after mkdir goes through here, so the error leaves no staging folder behind.
    const auto fail = [&staged](Kind kind) {
        AppUpdateFiles::removeTree(staged);
        return AppUpdateError{kind};
    };
    if (!AppUpdateFiles::copyTree(replacement, staged))
        return fail(Kind::installationFailed);
    // Only the copy is installed, so only the copy is trusted.
    if (const std::optional<AppUpdateError> error = AppUpdatePackage::verifyApplication(staged, expectation))
        return fail(error->kind);
    // The folder is opened to others (0755) only after verification. Syncing the folder and then
    // its parent puts its contents and its entry on disk before any swap depends on them.
    if (::chmod(encoded(staged).constData(), 0755) != 0 || !AppUpdateFiles::syncFolder(staged)
        || !AppUpdateFiles::syncFolder(QFileInfo(target).absolutePath()))
        return fail(Kind::installationFailed);
    // A program that cannot start (a lost execute bit, a missing library) could never update itself again.
    if (!programAnswers(staged + QLatin1Char('/') + program))
        return fail(Kind::installationFailed);
    // On success the variant holds the staging folder's path, which the caller passes to swapIn().
    return staged;
}

SwapResult swapIn(const QString &staged, const QString &target, const QString &backup, const QString &program,
                  const SwapObserver &observer)
{
    const QString parent = QFileInfo(target).absolutePath();
    // Keeps a program starting meanwhile from taking these folders for leftovers.
    const AppUpdateFiles::FolderLock lock(parent, true);
    // With no target there is nothing to trade or restore, so a program that fails to answer
    // yields notRestored.
    if (!exists(target)) {
        if (!moveTo(staged, target)) {
            AppUpdateFiles::removeTree(staged);
            return SwapResult::newNotMovedIn;
        }
        AppUpdateFiles::syncFolder(parent);
        return programAnswers(target + QLatin1Char('/') + program) ? SwapResult::installed : SwapResult::notRestored;
    }
    // RENAME_EXCHANGE swaps both names in one step. EINVAL, ENOSYS and EOPNOTSUPP mean the kernel
    // or file system lacks it, which leads to the two-step path. Any other error leaves the target
    // untouched and drops the staged copy.
    if (!renameTo(staged, target, RENAME_EXCHANGE)) {
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
            return swapInTwoSteps(staged, target, backup, program, observer);
        AppUpdateFiles::removeTree(staged);
        return SwapResult::newNotMovedIn;
    }
    AppUpdateFiles::syncFolder(parent);
    if (observer)
        observer(SwapStep::exchanged);
    // The old version now has the staging folder's name; a leftover should say what it holds.
    QString old = staged;
    // RENAME_NOREPLACE refuses to overwrite an existing backup path. When it fails, the old
    // version keeps the staging name, and `old` follows whichever name it has.
    if (renameTo(staged, backup, RENAME_NOREPLACE))
        old = backup;
    if (observer)
        observer(SwapStep::backupNamed);
    // A second exchange puts the old version back. The new one takes the old's name and is then
    // removed.
    if (!programAnswers(target + QLatin1Char('/') + program)) {
        if (!renameTo(old, target, RENAME_EXCHANGE))
            return SwapResult::notRestored;
        AppUpdateFiles::syncFolder(parent);
        AppUpdateFiles::removeTree(old);
        return SwapResult::restored;
    }
    if (observer)
        observer(SwapStep::newProgramAnswered);
    AppUpdateFiles::removeTree(old);
    return SwapResult::installed;
}

// Output is discarded and only the exit matters. A crash, a non-zero status or a timeout all give
// false.
bool programAnswers(const QString &program)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("--version")});
    process.setProcessEnvironment(ProgramEnvironment::userEnvironment());
    process.setWorkingDirectory(QStringLiteral("/"));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The administrator's half runs the new program as the user who asked, not as root.
    bool ok = false;
    // ok stays false when PKEXEC_UID is unset or not a number, and the program then runs as the
    // current user.
    const uint user = qEnvironmentVariable("PKEXEC_UID").toUInt(&ok);
    if (::geteuid() == 0 && ok && user != 0) {
        const passwd *entry = ::getpwuid(user);
        // Without a passwd entry, the user id is also used as the group id.
        const gid_t group = entry ? entry->pw_gid : gid_t(user);
        // Runs in the child before exec. Groups and gid are dropped before the uid, because once
        // the uid is no longer root they could not be changed. Exit status 127 makes the check
        // fail.
        process.setChildProcessModifier([user, group] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(user) != 0)
                ::_exit(127);
        });
    }
    process.start();
    // After the timeout the process is killed and reaped for up to a second.
    if (!process.waitForFinished(answerTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void removeInterruptedSwaps(const QString &target)
{
    if (target.isEmpty())
        return;
    const QString parent = QFileInfo(target).absolutePath();
    // Without waiting: a swap holding the lock is under way, so nothing is removed this time.
    const AppUpdateFiles::FolderLock lock(parent, false);
    if (!lock.held())
        return;
    // Hidden is needed because both prefixes begin with a dot; links are skipped.
    const QStringList names = QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1String(stagingPrefix)) && !name.startsWith(QLatin1String(backupPrefix)))
            continue;
        const QString path = parent + QLatin1Char('/') + name;
        struct stat info {};
        // The entry is checked again with lstat: it must be a real folder owned by the effective
        // user, so folders of other users with a matching name stay.
        if (::lstat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
            AppUpdateFiles::removeTree(path);
    }
}

} // namespace quorril::AppUpdateHandOver
