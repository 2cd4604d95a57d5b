/*
 * Performs the privileged half of an update hand-over. runHelperCommand recognises a swap or apply
 * invocation in argv, creates a QCoreApplication when none exists, and returns nullopt for
 * anything else. Apply resolves the installed folder and the running executable's path inside it.
 * applyAsAdministrator then requires a readable installed version, a trusted parent chain and a
 * replacement folder. It clears leftovers of interrupted swaps, stages and checks a copy, and
 * swaps it in with a backup beside the target, returning 0 only when the install finished.
 */
#include "AppUpdateHandOver.h"

#include "AppUpdateInstaller.h"
#include "AppUpdateManifest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quorril::AppUpdateHandOver {

bool isTrustedPath(const QString &path, uint owner)
{
    QString current = QFileInfo(path).canonicalFilePath();
    if (current.isEmpty())
        return false;
    for (;;) {
        struct stat info {};
        // Each folder on the way up to the root must belong to root or `owner` and be unwritable
        // by group and others; a failed stat also fails the check.
        if (::stat(QFile::encodeName(current).constData(), &info) != 0 || (info.st_uid != 0 && info.st_uid != owner)
            || (info.st_mode & (S_IWGRP | S_IWOTH)))
            return false;
        if (current == QLatin1String("/"))
            return true;
        current = QFileInfo(current).absolutePath();
    }
}

int applyAsAdministrator(const QString &replacement, const QString &target, const QString &expectedVersion,
                         const QString &program, uint trustedOwner)
{
    const std::optional<QString> installedVersion = AppUpdateManifest::versionIn(target);
    const QString parent = QFileInfo(target).absolutePath();
    if (!installedVersion || !isTrustedPath(parent, trustedOwner) || !QFileInfo(replacement).isDir())
        return 1;
    // What an interrupted earlier run left here only this side may remove.
    removeInterruptedSwaps(target);
    const AppUpdatePackage::Expectation expectation{QString::fromLatin1(AppUpdateInstaller::applicationIdentifier),
                                                    expectedVersion, *installedVersion,
                                                    AppUpdateSignature::pinnedPublicKey()};
    // The copy is made where the user cannot write, and only that copy is checked and installed.
    const std::variant<QString, AppUpdateError> staged = stage(replacement, target, program, expectation);
    if (!std::holds_alternative<QString>(staged))
        return 1;
    const SwapResult result = swapIn(std::get<QString>(staged), target, besideTarget(target, backupPrefix), program);
    return result == SwapResult::installed ? 0 : 1;
}

std::optional<int> runHelperCommand(int argc, char **argv, const SwapObserver &observer)
{
    // After its keyword, swap takes four operands and apply takes three; any other shape leaves
    // argv to the normal program.
    const bool swap = argc == 6 && qstrcmp(argv[1], swapArgument) == 0;
    const bool apply = argc == 5 && qstrcmp(argv[1], applyArgument) == 0;
    if (!swap && !apply)
        return std::nullopt;
    std::optional<QCoreApplication> application;
    if (!QCoreApplication::instance())
        application.emplace(argc, argv);
    const auto argument = [argv](int index) { return QFile::decodeName(argv[index]); };
    if (swap)
        return int(swapIn(argument(2), argument(3), argument(4), argument(5), observer));
    // The administrator's half is the installed program itself: its place in the folder is the program's path.
    const QString target = QFileInfo(argument(3)).canonicalFilePath();
    QString program = QDir(target).relativeFilePath(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    // A missing target, or a program path starting with "..", is refused because the executable
    // lies outside the folder: target /opt/app with executable /usr/bin/x gives ../../usr/bin/x.
    if (target.isEmpty() || program.startsWith(QLatin1String("..")))
        return 1;
    return applyAsAdministrator(argument(2), target, argument(4), program);
}

} // namespace quorril::AppUpdateHandOver
