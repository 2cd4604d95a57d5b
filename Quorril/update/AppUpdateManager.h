#pragma once

#include "AppUpdateChecking.h"
#include "AppUpdateInfo.h"
#include "foundation/CancellationToken.h"
#include "AppUpdateInstalling.h"

#include <QObject>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace quorril {

class Clock;
class Preferences;

// The process-wide update coordinator: checks for a newer release at launch
// and every 6 hours, keeps the offered release (a mandatory one across
// launches), has the installer download and verify it, finds a package
// prepared before a restart, and on confirmation hands over to the installer
// and asks the program to quit.
class AppUpdateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAvailableUpdate READ hasAvailableUpdate NOTIFY availableUpdateChanged)
    Q_PROPERTY(QString availableVersion READ availableVersion NOTIFY availableUpdateChanged)
    Q_PROPERTY(quorril::AppUpdateManager::Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString failureKey READ failureKey NOTIFY phaseChanged)
    Q_PROPERTY(bool canStartAvailableUpdate READ canStartAvailableUpdate NOTIFY stateChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
public:
    enum class Phase { failed, idle, checking, downloading, preparing, readyToRestart, installing };
    Q_ENUM(Phase)

    static constexpr auto pendingForcedUpdateKey = "quorril.appUpdate.pendingForcedUpdate";
    static constexpr std::chrono::hours periodicCheckInterval{6};

    // Without an installer every preparation fails.
    AppUpdateManager(std::unique_ptr<AppUpdateChecking> checker, std::unique_ptr<AppUpdateInstalling> installer,
                     Preferences &preferences, Clock &clock, QObject *parent = nullptr);
    AppUpdateManager(std::unique_ptr<AppUpdateChecking> checker, Preferences &preferences, Clock &clock,
                     QObject *parent = nullptr);
    ~AppUpdateManager() override;

    // Checks against AppAPIConfiguration::baseURL() and installs the folder the
    // program runs from, with the standard preferences and the system clock.
    static AppUpdateManager &shared();

    const std::optional<AppUpdateInfo> &availableUpdate() const { return m_availableUpdate; }
    bool hasAvailableUpdate() const { return m_availableUpdate.has_value(); }
    QString availableVersion() const { return m_availableUpdate ? m_availableUpdate->version : QString(); }
    Phase phase() const { return m_phase; }
    // The text key explaining phase failed.
    QString failureKey() const { return m_failureKey; }
    bool canStartAvailableUpdate() const;
    bool hasPreparedUpdate() const { return m_preparedUpdate.has_value(); }
    // The share of the package downloaded (0 to 1); negative while the size is unknown.
    double downloadProgress() const { return m_downloadProgress; }

    // The available update after a check: the offered one when valid, else none;
    // the earlier one when the check failed; untouched while an update task runs
    // or one is prepared.
    QCoro::Task<std::optional<AppUpdateInfo>> checkForUpdates();
    // Whether a prepared update is waiting (found again from an earlier run and
    // presented, or prepared already).
    QCoro::Task<bool> recoverPendingUpdate();
    void prepareAvailableUpdate();
    // Installs the prepared update and quits, or prepares afresh when none is prepared.
    Q_INVOKABLE void confirmRestartOrRetry();
    // Once: a check every 6 hours on the clock, each 6 hours after the last ended.
    void startPeriodicChecks();

    std::function<void()> onPresentationRequired;
    std::function<void()> onPreparationFailed;
    // Asks the program to quit once the installer runs; unset: the event loop quits.
    std::function<void()> onTerminationRequested;

Q_SIGNALS:
    void availableUpdateChanged();
    void phaseChanged();
    void stateChanged();
    void downloadProgressChanged();

private:
    void setPhase(Phase phase, const QString &failureKey = {});
    void setAvailableUpdate(std::optional<AppUpdateInfo> update);
    void setDownloadProgress(double progress);
    void setUpdateTaskRunning(bool running);
    std::optional<AppUpdateInfo> savedForcedUpdate() const;
    void setSavedForcedUpdate(const std::optional<AppUpdateInfo> &update);
    QCoro::Task<> runPeriodicChecks();
    QCoro::Task<> runPreparation(AppUpdateInfo update);
    QCoro::Task<> runInstallation(PreparedAppUpdate prepared);

    std::unique_ptr<AppUpdateChecking> m_checker;
    std::unique_ptr<AppUpdateInstalling> m_installer;
    Preferences &m_preferences;
    Clock &m_clock;
    std::optional<AppUpdateInfo> m_availableUpdate;
    CancellationToken m_periodicChecks;
    Phase m_phase = Phase::idle;
    QString m_failureKey;
    double m_downloadProgress = -1;
    bool m_hasPeriodicTask = false;
    bool m_hasUpdateTask = false;
    std::optional<PreparedAppUpdate> m_preparedUpdate;
};

} // namespace quorril
