#pragma once

#include "AppUpdateChecking.h"
#include "AppUpdateInfo.h"
#include "foundation/CancellationToken.h"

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
// launches) and tells the shell when a prepared update needs confirmation.
// Downloading, verifying and installing packages are not part of this build:
// preparing an update reports a preparation failure, so the program stays usable.
class AppUpdateManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasAvailableUpdate READ hasAvailableUpdate NOTIFY availableUpdateChanged)
    Q_PROPERTY(quorril::AppUpdateManager::Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool canStartAvailableUpdate READ canStartAvailableUpdate NOTIFY stateChanged)
public:
    enum class Phase { failed, idle, checking, downloading, preparing, readyToRestart, installing };
    Q_ENUM(Phase)

    static constexpr auto pendingForcedUpdateKey = "quorril.appUpdate.pendingForcedUpdate";
    static constexpr std::chrono::hours periodicCheckInterval{6};

    AppUpdateManager(std::unique_ptr<AppUpdateChecking> checker, Preferences &preferences, Clock &clock,
                     QObject *parent = nullptr);
    ~AppUpdateManager() override;

    // Checks against ServiceEndpoints::restBaseUrl() with the standard preferences and the system clock.
    static AppUpdateManager &shared();

    const std::optional<AppUpdateInfo> &availableUpdate() const { return m_availableUpdate; }
    bool hasAvailableUpdate() const { return m_availableUpdate.has_value(); }
    Phase phase() const { return m_phase; }
    // The text key explaining phase failed.
    QString failureKey() const { return m_failureKey; }
    bool canStartAvailableUpdate() const;

    // The available update after a check: the offered one when valid, else none;
    // the earlier one when the check failed; untouched while an update task runs
    // or one is prepared.
    QCoro::Task<std::optional<AppUpdateInfo>> checkForUpdates();
    // Whether a prepared update is waiting. Nothing is ever prepared before a
    // restart in this build, so this ends false unless one is prepared now.
    QCoro::Task<bool> recoverPendingUpdate();
    void prepareAvailableUpdate();
    // Once: a check every 6 hours on the clock, each 6 hours after the last ended.
    void startPeriodicChecks();

    std::function<void()> onPresentationRequired;
    std::function<void()> onPreparationFailed;

Q_SIGNALS:
    void availableUpdateChanged();
    void phaseChanged();
    void stateChanged();

private:
    void setPhase(Phase phase);
    void setAvailableUpdate(std::optional<AppUpdateInfo> update);
    std::optional<AppUpdateInfo> savedForcedUpdate() const;
    void setSavedForcedUpdate(const std::optional<AppUpdateInfo> &update);
    QCoro::Task<> runPeriodicChecks();

    std::unique_ptr<AppUpdateChecking> m_checker;
    Preferences &m_preferences;
    Clock &m_clock;
    std::optional<AppUpdateInfo> m_availableUpdate;
    CancellationToken m_periodicChecks;
    Phase m_phase = Phase::idle;
    QString m_failureKey;
    bool m_hasPeriodicTask = false;
    bool m_hasUpdateTask = false;
    bool m_hasPreparedUpdate = false;
};

} // namespace quorril
