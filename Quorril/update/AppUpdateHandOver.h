#pragma once

#include "AppUpdateError.h"
#include "AppUpdatePackage.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

// Putting a verified install folder in place of the running one. The new
// folder is first copied beside the old one, on its file system, and checked
// there; the two then trade places in one rename, so that at every moment
// the install folder holds one whole version, whenever the work stops.
// Staging and backup folders that an interruption leaves are removed at the
// next start.
namespace quorril::AppUpdateHandOver {

constexpr auto stagingPrefix = ".VantelleStaging-";
constexpr auto backupPrefix = ".VantelleBackup-";

// In the single-instance folder: the installer holds an exclusive flock on it,
// as its descriptor 9, from before the program ends until the new version is
// in place, so that no launch meanwhile runs on as the version being replaced.
constexpr auto lockName = "instance.handover";

// Run by the user when they may write the install folder's parent: waits for
// the program to end, has the helper swap the staged folder in (see
// swapArgument), lets go of the hand-over lock (see lockName), starts the
// program from the install folder (the new version,
// or the old one when the swap did not happen or was undone), logs the
// outcome and removes the workspace.
// Arguments: target, staged folder, backup, workspace, program id, program
// path inside the target, helper program.
extern const char *const updaterScript;

// Started detached after an administrator has put the new folder in place:
// waits for the program to end and starts the one now in the target.
// Arguments: program id, program to start.
extern const char *const relaunchScript;

// The installed program's helper commands, run without a window:
//   --apply-update <replacement> <target> <version>   the administrator's half
//   --swap-update <staged> <target> <backup> <program> swapIn(); its result is the exit status
constexpr auto applyArgument = "--apply-update";
constexpr auto swapArgument = "--swap-update";

// The exit statuses of the swap helper.
enum class SwapResult {
    installed = 0,
    oldNotMovedAside = 1,
    newNotMovedIn = 2,
    // The new program did not start; the old folder is back in place.
    restored = 3,
    // The new program did not start and the old folder could not be put back.
    notRestored = 4,
};

// Where a swap stands, for whoever watches it (tests stop it there).
enum class SwapStep { exchanged, backupNamed, newProgramAnswered };
using SwapObserver = std::function<void(SwapStep)>;

// A fresh hidden name beside `target`: `prefix` and an upper-case UUID.
QString besideTarget(const QString &target, const char *prefix);

// Copies `replacement` into a new staging folder beside `target`, checks the
// copy against `expectation` (which also gives its files their signed
// permissions) and that its `program` starts. The staging folder, or the
// error with nothing left behind: installationFailed when the copy fails (a
// full disk, a file size limit) or the program does not start, the check's
// own error otherwise.
std::variant<QString, AppUpdateError> stage(const QString &replacement, const QString &target, const QString &program,
                                            const AppUpdatePackage::Expectation &expectation);

// Swaps the staged folder in for `target` and keeps the old one as `backup`
// until the new `program` has answered; then removes the backup. When the
// new program does not answer, the old folder goes back in place.
SwapResult swapIn(const QString &staged, const QString &target, const QString &backup, const QString &program,
                  const SwapObserver &observer = {});

// Whether `program --version` ends with status 0 within a few seconds,
// started with the user's environment (as the user who asked for the
// administrator, when running as root for one).
bool programAnswers(const QString &program);

// Removes the staging and backup folders beside `target` that an
// interrupted install left, unless an install is under way there now.
void removeInterruptedSwaps(const QString &target);

// Runs the helper command that `argv` names; none when it names none.
std::optional<int> runHelperCommand(int argc, char **argv, const SwapObserver &observer = {});

// The administrator's half: `replacement` (a folder the user could still
// change) is staged beside `target` where only `trustedOwner` may write,
// verified there again against the installed program's key and version, and
// swapped in for `target`. `program` is the program's path inside the
// folder. Returns a process exit status: 0 done, 1 refused or failed with
// `target` unchanged.
int applyAsAdministrator(const QString &replacement, const QString &target, const QString &expectedVersion,
                         const QString &program, uint trustedOwner = 0);

// Whether `path` and every folder above it belong to `owner` (or root) and
// nobody else may write them: what the administrator's half may be started from.
bool isTrustedPath(const QString &path, uint owner = 0);

} // namespace quorril::AppUpdateHandOver
