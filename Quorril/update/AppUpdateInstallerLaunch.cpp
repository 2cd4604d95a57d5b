#include "AppUpdateFiles.h"
#include "AppUpdateHandOver.h"
#include "AppUpdateInstaller.h"
#include "AppUpdateManifest.h"
#include "AppUpdateWorkspaces.h"
#include "AppVersion.h"
#include "foundation/PrivateFiles.h"
#include "foundation/ProgramEnvironment.h"
#include "foundation/SignalWait.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

namespace quorril {

using Kind = AppUpdateError::Kind;

namespace {

// The hand-over lock (see AppUpdateHandOver::lockName), taken for the
// installer; -1 when it cannot be (another installer holds it).
int takeHandOverLock()
{
    const QByteArray path = QFile::encodeName(PrivateFiles::temporaryDirectory() + QLatin1Char('/')
                                              + QLatin1String(AppUpdateHandOver::lockName));
    // Above 9, so that handing it on as descriptor 9 always makes a new descriptor, one kept across exec.
    const int opened = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const int fd = opened < 0 ? -1 : ::fcntl(opened, F_DUPFD_CLOEXEC, 10);
    if (opened >= 0)
        ::close(opened);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Starts `arguments` (the program first) in a session of its own without
// waiting for it, its input from /dev/null, with `lockFd` as its descriptor 9.
// Unlike QProcess::startDetached, this can hand on a descriptor.
bool startInstaller(const QStringList &arguments, const QProcessEnvironment &environment, int lockFd)
{
    std::vector<QByteArray> texts;
    for (const QString &argument : arguments)
        texts.push_back(QFile::encodeName(argument));
    const qsizetype argumentCount = qsizetype(texts.size());
    for (const QString &variable : environment.toStringList())
        texts.push_back(variable.toLocal8Bit());
    std::vector<char *> argv, envp;
    for (qsizetype i = 0; i < qsizetype(texts.size()); ++i)
        (i < argumentCount ? argv : envp).push_back(texts[size_t(i)].data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (lockFd >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, lockFd, 9);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signalNumber : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGTERM, SIGQUIT})
        sigaddset(&defaults, signalNumber);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    return error == 0;
}

} // namespace

QString AppUpdateInstaller::runningInstallFolder()
{
    return installFolderAbove(QCoreApplication::applicationDirPath());
}

QString AppUpdateInstaller::installFolderAbove(const QString &start)
{
    // Another program's manifest (a plug-in's, a surrounding bundle's) is passed by.
    for (QDir folder(start);;) {
        const std::optional<AppUpdateManifest> manifest = AppUpdateManifest::readFrom(folder.absolutePath());
        if (manifest && manifest->identifier == QLatin1String(applicationIdentifier))
            return folder.absolutePath();
        if (!folder.cdUp())
            return {};
    }
}

QString AppUpdateInstaller::installFolder() const
{
    return m_configuration.installFolder.isEmpty() ? runningInstallFolder()
                                                   : QDir::cleanPath(m_configuration.installFolder);
}

qint64 AppUpdateInstaller::processId() const
{
    return m_configuration.processId > 0 ? m_configuration.processId : QCoreApplication::applicationPid();
}

QCoro::Task<void> AppUpdateInstaller::launchInstaller(PreparedAppUpdate prepared)
{
    const QString workspace = prepared.workspacePath;
    const auto failWith = [&workspace](Kind kind) {
        AppUpdateWorkspaces::remove(workspace);
        return AppUpdateError{kind};
    };
    const QString target = installFolder();
    QString program = m_configuration.programPath;
    if (program.isEmpty() && !target.isEmpty()) {
        program = QDir(target).relativeFilePath(QCoreApplication::applicationFilePath());
        if (program.startsWith(QLatin1String("..")))
            program = QStringLiteral("bin/hushwend");
    }
    // Only an install folder (one with a manifest) is replaced, never a build tree.
    if (target.isEmpty() || !QFileInfo(target + QLatin1Char('/') + QLatin1String(AppUpdateManifest::fileName)).isFile()
        || !QFileInfo(target + QLatin1Char('/') + program).isFile())
        throw failWith(Kind::invalidApplication);

    const QString parent = QFileInfo(target).absolutePath();
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0) {
        co_await launchAsAdministrator(prepared, target, program);
        co_return;
    }

    // Copied and checked beside the install folder while the program still runs, so
    // that a full disk or a program that cannot start is reported to the user, and
    // what the installer does after the program ends is renames on one file system.
    const std::optional<QString> version = AppUpdateManifest::versionIn(prepared.applicationPath);
    if (!version)
        throw failWith(Kind::invalidApplication);
    const AppUpdatePackage::Expectation expectation{m_configuration.identifier, *version, AppVersion::current(),
                                                    m_configuration.publicKey};
    const std::shared_ptr<bool> alive = m_alive;
    auto job = [source = prepared.applicationPath, target, program, expectation] {
        return AppUpdateHandOver::stage(source, target, program, expectation);
    };
    QFuture<std::variant<QString, AppUpdateError>> future = m_worker.run(std::move(job));
    const std::variant<QString, AppUpdateError> staging = co_await future;
    if (const auto *error = std::get_if<AppUpdateError>(&staging))
        throw failWith(error->kind);
    const QString staged = std::get<QString>(staging);
    if (!*alive) {
        AppUpdateFiles::removeTree(staged);
        throw AppUpdateError{Kind::installationFailed};
    }

    const QString script = workspace + QStringLiteral("/install-update.sh");
    QFile file(script);
    const auto abandon = [&staged, &failWith] {
        AppUpdateFiles::removeTree(staged);
        return failWith(Kind::installationFailed);
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(AppUpdateHandOver::updaterScript) != qint64(qstrlen(AppUpdateHandOver::updaterScript))
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        throw abandon();
    }
    file.close();
    const QString helper = m_configuration.helperProgram.isEmpty() ? QCoreApplication::applicationFilePath()
                                                                   : m_configuration.helperProgram;
    const QStringList arguments{QStringLiteral("/bin/sh"), script, target, staged,
                                AppUpdateHandOver::besideTarget(target, AppUpdateHandOver::backupPrefix),
                                workspace, QString::number(processId()), program, helper};
    // Held by the installer alone once it runs: it lets go when the new version is in place, or when it dies.
    const int lock = takeHandOverLock();
    // The new version starts as the user started this one, without what this program set for itself.
    const bool started = startInstaller(arguments, ProgramEnvironment::userEnvironment(), lock);
    if (lock >= 0)
        ::close(lock);
    if (!started)
        throw abandon();
}

QCoro::Task<void> AppUpdateInstaller::launchAsAdministrator(PreparedAppUpdate prepared, QString target, QString program)
{
    const QString workspace = prepared.workspacePath;
    const auto failWith = [&workspace](Kind kind) {
        AppUpdateWorkspaces::remove(workspace);
        return AppUpdateError{kind};
    };
    // Root only ever runs the installed program, and only from a place no other user can change.
    const QString helper = target + QLatin1Char('/') + program;
    const std::optional<QString> version = AppUpdateManifest::versionIn(prepared.applicationPath);
    if (!version || !AppUpdateHandOver::isTrustedPath(helper))
        throw failWith(Kind::installationFailed);
    auto elevation = std::make_unique<QProcess>();
    elevation->setProgram(m_configuration.elevationProgram);
    elevation->setArguments({helper, QLatin1String(AppUpdateHandOver::applyArgument), prepared.applicationPath, target,
                             *version});
    elevation->setStandardInputFile(QProcess::nullDevice());
    elevation->setProcessChannelMode(QProcess::ForwardedChannels);
    // Nothing below the wait touches the installer, which may be gone by then.
    const qint64 pid = processId();
    elevation->start();
    if (!elevation->waitForStarted())
        throw failWith(Kind::authorizationDenied);
    // The password prompt may take as long as the user likes.
    co_await emittedOrGone(elevation.get(), &QProcess::finished);
    const int status = elevation->exitStatus() == QProcess::NormalExit ? elevation->exitCode() : -1;
    if (status != 0) // 126 and 127: the prompt was dismissed or the password refused
        throw failWith(status == 126 || status == 127 || status == -1 ? Kind::authorizationDenied
                                                                      : Kind::installationFailed);
    AppUpdateWorkspaces::remove(workspace);
    const QStringList relaunch{QStringLiteral("-c"), QLatin1String(AppUpdateHandOver::relaunchScript),
                               QStringLiteral("hushwend-relaunch"), QString::number(pid),
                               target + QLatin1Char('/') + program};
    // The new version is in place: even when this start fails, the next manual start runs it.
    QProcess relauncher;
    relauncher.setProgram(QStringLiteral("/bin/sh"));
    relauncher.setArguments(relaunch);
    relauncher.setProcessEnvironment(ProgramEnvironment::userEnvironment());
    relauncher.startDetached();
}

} // namespace quorril
