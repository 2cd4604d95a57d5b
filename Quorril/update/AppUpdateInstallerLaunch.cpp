#include "AppUpdateHandOver.h"
#include "AppUpdateInstaller.h"
#include "AppUpdateManifest.h"
#include "AppUpdateWorkspaces.h"

#include <QCoreApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <unistd.h>

namespace quorril {

using Kind = AppUpdateError::Kind;

QString AppUpdateInstaller::runningInstallFolder()
{
    for (QDir folder(QCoreApplication::applicationDirPath());; ) {
        if (QFileInfo(folder.filePath(QLatin1String(AppUpdateManifest::fileName))).isFile())
            return folder.absolutePath();
        if (!folder.cdUp())
            return {};
    }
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
    const QString target = m_configuration.installFolder.isEmpty() ? runningInstallFolder()
                                                                   : QDir::cleanPath(m_configuration.installFolder);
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

    const QString script = workspace + QStringLiteral("/install-update.sh");
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(AppUpdateHandOver::updaterScript) != qint64(qstrlen(AppUpdateHandOver::updaterScript))
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        throw failWith(Kind::installationFailed);
    }
    file.close();
    const QString backup = parent + QStringLiteral("/.VantelleBackup-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QProcess installer;
    installer.setProgram(QStringLiteral("/bin/sh"));
    installer.setArguments({script, target, prepared.applicationPath, backup, workspace,
                            QString::number(processId()), program});
    installer.setStandardInputFile(QProcess::nullDevice());
    if (!installer.startDetached())
        throw failWith(Kind::installationFailed);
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
    elevation->start();
    if (!elevation->waitForStarted())
        throw failWith(Kind::authorizationDenied);
    // The password prompt may take as long as the user likes.
    co_await qCoro(elevation.get(), &QProcess::finished);
    const int status = elevation->exitStatus() == QProcess::NormalExit ? elevation->exitCode() : -1;
    if (status != 0) // 126 and 127: the prompt was dismissed or the password refused
        throw failWith(status == 126 || status == 127 || status == -1 ? Kind::authorizationDenied
                                                                      : Kind::installationFailed);
    AppUpdateWorkspaces::remove(workspace);
    const QStringList relaunch{QStringLiteral("-c"), QLatin1String(AppUpdateHandOver::relaunchScript),
                               QStringLiteral("hushwend-relaunch"), QString::number(processId()),
                               target + QLatin1Char('/') + program};
    // The new version is in place: even when this start fails, the next manual start runs it.
    QProcess::startDetached(QStringLiteral("/bin/sh"), relaunch);
}

} // namespace quorril
