#pragma once

#include "AppUpdateInstalling.h"
#include "AppUpdatePackage.h"
#include "foundation/SerialExecutor.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>

class QNetworkReply;

namespace quorril {

class Clock;

// Downloads release packages into private update workspaces, unpacks and
// verifies them on a worker thread of its own, finds a verified package of an
// earlier run again, and hands a prepared one over to the install script.
class AppUpdateInstaller final : public QObject, public AppUpdateInstalling {
    Q_OBJECT
public:
    static constexpr auto applicationIdentifier = "com.hushwend.Hushwend";

    struct Configuration {
        // Holds the workspaces; empty: the per-user private temporary folder.
        QString workspaceRoot;
        // Empty: the key compiled into the program.
        QByteArray publicKey;
        QString identifier = QString::fromLatin1(applicationIdentifier);
        // The install folder to replace; empty: the one the running program came from.
        QString installFolder;
        // The program inside the install folder that is started again; empty:
        // the running executable's place in it.
        QString programPath;
        // The process whose end the installer waits for; 0: this one.
        qint64 processId = 0;
        // Runs the swap once the process has ended (its --swap-update command);
        // empty: the running executable.
        QString helperProgram;
        // Runs the administrator's half when the user may not replace the install folder.
        QString elevationProgram = QStringLiteral("/usr/bin/pkexec");
        qint64 maxDownloadBytes = qint64(1) << 30;
        // A download ends when no data came for `stallTimeout`, when less than
        // `minimumBytesPerWindow` came over a `rateWindow` once data flows, or
        // after `downloadTimeout` in all.
        std::chrono::milliseconds stallTimeout = std::chrono::seconds(60);
        std::chrono::milliseconds rateWindow = std::chrono::seconds(30);
        qint64 minimumBytesPerWindow = 1024;
        std::chrono::milliseconds downloadTimeout = std::chrono::minutes(30);
        AppUpdatePackage::Limits unpackLimits;
    };

    explicit AppUpdateInstaller(Configuration configuration, Clock &clock, QObject *parent = nullptr);
    ~AppUpdateInstaller() override;

    QCoro::Task<DownloadedAppUpdate> download(AppUpdateInfo update, AppUpdateDownloadProgress onProgress) override;
    QCoro::Task<std::optional<RecoveredAppUpdate>> recoverPendingUpdate(std::optional<QString> expectedVersion) override;
    QCoro::Task<PreparedAppUpdate> prepare(DownloadedAppUpdate downloaded, QString expectedVersion) override;
    QCoro::Task<void> launchInstaller(PreparedAppUpdate prepared) override;

    QString workspaceRoot() const { return m_configuration.workspaceRoot; }

    // The install folder the running program came from: the nearest folder
    // above its executable that holds a manifest of this program; empty when
    // it has none.
    static QString runningInstallFolder();
    // The nearest folder from `folder` upwards whose manifest is this program's.
    static QString installFolderAbove(const QString &folder);

private:
    qint64 processId() const;
    // The folder an update replaces: the configured one, else the running one.
    QString installFolder() const;
    QCoro::Task<void> launchAsAdministrator(PreparedAppUpdate prepared, QString target, QString program);
    // Fails with AppUpdateError::invalidDownload, leaving nothing at `destination`.
    QCoro::Task<void> fetch(QUrl url, QString destination, AppUpdateDownloadProgress onProgress);

    Configuration m_configuration;
    Clock &m_clock;
    QNetworkAccessManager m_network;
    QPointer<QNetworkReply> m_activeReply;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    SerialExecutor m_worker;
};

} // namespace quorril
