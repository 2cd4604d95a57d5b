#pragma once

#include "AppUpdateInfo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace quorril {

// A release package fetched into its update workspace.
struct DownloadedAppUpdate {
    QString archivePath;   // <workspace>/update.zip
    QString workspacePath;
    bool operator==(const DownloadedAppUpdate &) const = default;
};

// A verified install folder, unpacked inside its workspace, ready to replace the running one.
struct PreparedAppUpdate {
    QString applicationPath; // the folder holding manifest.json, inside <workspace>/expanded
    QString workspacePath;
    bool operator==(const PreparedAppUpdate &) const = default;
};

// A workspace left by an earlier run, verified again.
struct RecoveredAppUpdate {
    AppUpdateInfo update;
    PreparedAppUpdate prepared;
};

// Bytes received so far and the announced total (-1 when unknown).
using AppUpdateDownloadProgress = std::function<void(qint64 received, qint64 total)>;

// Downloads, verifies, recovers and hands over release packages. Every
// operation that fails throws an AppUpdateError and leaves no workspace behind.
class AppUpdateInstalling {
public:
    virtual ~AppUpdateInstalling() = default;
    virtual QCoro::Task<DownloadedAppUpdate> download(AppUpdateInfo update, AppUpdateDownloadProgress onProgress) = 0;
    // The newest workspace that still verifies (and matches `expectedVersion`
    // when given); every other workspace of this user is removed. Never throws.
    virtual QCoro::Task<std::optional<RecoveredAppUpdate>> recoverPendingUpdate(std::optional<QString> expectedVersion) = 0;
    virtual QCoro::Task<PreparedAppUpdate> prepare(DownloadedAppUpdate downloaded, QString expectedVersion) = 0;
    // Starts the external installer; the program must quit once this returns.
    virtual QCoro::Task<void> launchInstaller(PreparedAppUpdate prepared) = 0;
};

} // namespace quorril
