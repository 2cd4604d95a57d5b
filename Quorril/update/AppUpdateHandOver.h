#pragma once

#include <QString>
#include <QStringList>

// Putting a verified install folder in place of the running one.
namespace quorril::AppUpdateHandOver {

// Run by the user when they may write the install folder's parent: waits for
// the program to end, moves the old folder to the backup and the replacement
// into place, starts the program from there and removes the backup and the
// workspace. When either move fails the old program is started again.
// Arguments: target, replacement, backup, workspace, program id, program path
// inside the target.
extern const char *const updaterScript;

// Started detached after an administrator has put the new folder in place:
// waits for the program to end and starts the one now in the target.
// Arguments: program id, program to start.
extern const char *const relaunchScript;

// The argument of the installed program that runs applyAsAdministrator.
constexpr auto applyArgument = "--apply-update";

// The administrator's half: `replacement` (a folder the user could still
// change) is copied to a new folder beside `target` that only `trustedOwner`
// may write, verified there again against the installed program's key and
// version, and swapped in for `target`; the old folder is removed. Returns a
// process exit status: 0 done, 1 refused or failed with `target` unchanged.
int applyAsAdministrator(const QString &replacement, const QString &target, const QString &expectedVersion,
                         uint trustedOwner = 0);

// Whether `path` and every folder above it belong to `owner` (or root) and
// nobody else may write them: what the administrator's half may be started from.
bool isTrustedPath(const QString &path, uint owner = 0);

} // namespace quorril::AppUpdateHandOver
