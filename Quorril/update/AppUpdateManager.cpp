/*
 * Coordinates one release at a time through phases, gating every entry point on two pieces of
 * shared state: m_hasUpdateTask, set while a recovery, preparation or installation coroutine runs,
 * and m_preparedUpdate, set once a verified package waits for confirmation. The usual order is
 * checkForUpdates or recoverPendingUpdate, then prepareAvailableUpdate (download, then prepare),
 * then confirmRestartOrRetry to launch the installer and quit. Each coroutine holds a QPointer to
 * the manager and, after every await, returns without touching members if the manager is gone.
 * Failures are turned into Phase::failed with a text key, and a valid mandatory release is
 * mirrored into preferences so it survives a restart.
 */
#include "AppUpdateManager.h"

#include "AppUpdateAPIClient.h"
#include "AppUpdateInstaller.h"
#include "AppVersion.h"
#include "UpdateLog.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "service/AppAPIConfiguration.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QPointer>

namespace quorril {

namespace {

// An error of the installer, or the text key of an unexpected failure.
AppUpdateError failureOf(std::exception_ptr failure)
{
    // Rethrows only to classify the failure: anything that is not an AppUpdateError, such as a
    // std::bad_alloc, is reported as installationFailed.
    try {
        std::rethrow_exception(failure);
    } catch (const AppUpdateError &error) {
        return error;
    } catch (...) {
        return AppUpdateError{AppUpdateError::Kind::installationFailed};
    }
}

} // namespace

AppUpdateManager::AppUpdateManager(std::unique_ptr<AppUpdateChecking> checker,
                                   std::unique_ptr<AppUpdateInstalling> installer, Preferences &preferences,
                                   Clock &clock, QObject *parent)
    : QObject(parent)
    , m_checker(std::move(checker))
    , m_installer(std::move(installer))
    , m_preferences(preferences)
    , m_clock(clock)
{
    // A saved mandatory update is restored only while it still passes isValidUpdate; otherwise the
    // stored entry is removed so it cannot come back on later launches.
    const std::optional<AppUpdateInfo> saved = savedForcedUpdate();
    if (saved && saved->isValidUpdate())
        m_availableUpdate = saved;
    else
        setSavedForcedUpdate(std::nullopt);
}

AppUpdateManager::AppUpdateManager(std::unique_ptr<AppUpdateChecking> checker, Preferences &preferences, Clock &clock,
                                   QObject *parent)
    : AppUpdateManager(std::move(checker), nullptr, preferences, clock, parent)
{
}

AppUpdateManager::~AppUpdateManager()
{
    // The periodic loop's sleep ends now instead of outliving the manager by hours.
    m_periodicChecks.cancel();
}

AppUpdateManager &AppUpdateManager::shared()
{
    // Built on the first call and never deleted, so every caller shares one manager for the life
    // of the process.
    static auto *manager = new AppUpdateManager(
        std::make_unique<AppUpdateAPIClient>(AppAPIConfiguration::baseURL()),
        std::make_unique<AppUpdateInstaller>(AppUpdateInstaller::Configuration{}, Clock::system()),
        Preferences::standard(), Clock::system());
    return *manager;
}

bool AppUpdateManager::canStartAvailableUpdate() const
{
    // After a failure the update can be started again, as from idle.
    return m_availableUpdate && !m_preparedUpdate && !m_hasUpdateTask
        && (m_phase == Phase::idle || m_phase == Phase::failed);
}

QCoro::Task<std::optional<AppUpdateInfo>> AppUpdateManager::checkForUpdates()
{
    // While another task owns the phase, a check leaves everything as it is and reports the
    // current offer.
    if (m_hasUpdateTask || m_preparedUpdate)
        co_return std::optional<AppUpdateInfo>(m_availableUpdate);
    // A failure stays on show until the user tries again.
    const Phase settled = m_phase == Phase::failed ? Phase::failed : Phase::idle;
    // Kept because setPhase(checking) clears m_failureKey, and a failed phase must come back with
    // its original key.
    const QString settledKey = m_failureKey;
    setPhase(Phase::checking);
    QPointer<AppUpdateManager> self(this);
    std::optional<AppUpdateInfo> offered;
    std::optional<AppUpdateError> failure;
    try {
        const AppUpdateInfo info = co_await m_checker->check(AppVersion::current());
        offered = info;
    } catch (const AppUpdateError &error) {
        failure = error;
    }
    // The manager was destroyed during the check, so none of its members may be read.
    if (!self)
        co_return std::nullopt;
    if (m_hasUpdateTask || m_preparedUpdate) // a preparation started meanwhile owns the phase now
        co_return std::optional<AppUpdateInfo>(m_availableUpdate);
    if (offered) {
        const bool valid = offered->isValidUpdate();
        // An invalid offer clears the available update. The saved entry follows the latest valid
        // offer: a forced v2 is saved, and a later non-forced v3 removes it.
        setAvailableUpdate(valid ? offered : std::nullopt);
        setSavedForcedUpdate(valid && offered->isForceUpdate ? offered : std::nullopt);
    } else if (failure) {
        qCWarning(lcUpdate).noquote() << "update check failed:" << failure->description();
    }
    // For idle, setPhase stores an empty key whatever settledKey holds.
    setPhase(settled, settledKey);
    co_return std::optional<AppUpdateInfo>(m_availableUpdate); // a copy: the member must survive
}

QCoro::Task<bool> AppUpdateManager::recoverPendingUpdate()
{
    if (m_hasUpdateTask || m_preparedUpdate)
        co_return m_preparedUpdate.has_value();
    if (!m_installer)
        co_return false;
    setPhase(Phase::preparing);
    setUpdateTaskRunning(true);
    QPointer<AppUpdateManager> self(this);
    std::optional<QString> expected;
    if (m_availableUpdate)
        expected = m_availableUpdate->version;
    std::optional<RecoveredAppUpdate> recovered;
    try {
        recovered = co_await m_installer->recoverPendingUpdate(expected);
    } catch (...) {
        // The manager may be gone, so logging is skipped then.
        if (self)
            qCWarning(lcUpdate).noquote() << "Pending update recovery failed:"
                                             << failureOf(std::current_exception()).description();
    }
    if (!self)
        co_return false;
    setUpdateTaskRunning(false);
    if (!recovered) {
        setPhase(Phase::idle);
        co_return false;
    }
    // The recovered release replaces the offer, and the saved forced entry is rewritten to match
    // it.
    setAvailableUpdate(recovered->update);
    setSavedForcedUpdate(recovered->update.isForceUpdate ? std::optional(recovered->update) : std::nullopt);
    m_preparedUpdate = recovered->prepared;
    setPhase(Phase::readyToRestart);
    if (onPresentationRequired)
        onPresentationRequired();
    co_return true;
}

void AppUpdateManager::prepareAvailableUpdate()
{
    // While the installer starts, or once it has, the phase stays installing:
    // the shell lets the program quit only in that phase.
    if (m_phase == Phase::installing)
        return;
    // An already prepared update is only presented again, never downloaded a second time.
    if (m_preparedUpdate) {
        setPhase(Phase::readyToRestart);
        if (onPresentationRequired)
            onPresentationRequired();
        return;
    }
    if (m_hasUpdateTask || !m_availableUpdate)
        return;
    // Progress restarts at 0 for each download; the callback maps 512 of 2048 bytes to 0.25, and
    // an unknown or zero total to -1.
    setDownloadProgress(0);
    setPhase(Phase::downloading);
    setUpdateTaskRunning(true);
    // The coroutine gets its own copy of the offer, so a later check that changes
    // m_availableUpdate does not affect this download.
    runInBackground(runPreparation(*m_availableUpdate), lcUpdate, "Preparing the update");
}

QCoro::Task<> AppUpdateManager::runPreparation(AppUpdateInfo update)
{
    QPointer<AppUpdateManager> self(this);
    std::exception_ptr failure;
    std::optional<PreparedAppUpdate> prepared;
    if (!m_installer) {
        failure = std::make_exception_ptr(AppUpdateError{AppUpdateError::Kind::installationFailed});
        // Reported after the caller returns, as a real download would.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    } else {
        try {
            AppUpdateDownloadProgress progress = [self](qint64 received, qint64 total) {
                if (self)
                    self->setDownloadProgress(total > 0 ? double(received) / double(total) : -1);
            };
            const DownloadedAppUpdate downloaded = co_await m_installer->download(update, std::move(progress));
            // After the manager is gone, preparing is not started at all.
            if (!self)
                co_return;
            setPhase(Phase::preparing);
            prepared = co_await m_installer->prepare(downloaded, update.version);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    setUpdateTaskRunning(false);
    // m_preparedUpdate stays empty on failure, so confirmRestartOrRetry falls back to a fresh
    // preparation.
    if (failure) {
        const AppUpdateError error = failureOf(failure);
        qCWarning(lcUpdate).noquote() << "Update package preparation failed:" << error.description();
        // Shown as the failure it is, never as a ready update.
        setPhase(Phase::failed, error.failureTextKey());
        if (onPreparationFailed)
            onPreparationFailed();
        co_return;
    }
    m_preparedUpdate = prepared;
    setPhase(Phase::readyToRestart);
    if (onPresentationRequired)
        onPresentationRequired();
}

void AppUpdateManager::confirmRestartOrRetry()
{
    // Repeated confirmations while a task runs are ignored, so only one installer or preparation
    // runs at a time.
    if (m_hasUpdateTask)
        return;
    if (!m_preparedUpdate) {
        prepareAvailableUpdate();
        return;
    }
    // Set before the coroutine starts, so the flag is already up when confirmRestartOrRetry is
    // called again in the same turn of the event loop.
    setUpdateTaskRunning(true);
    runInBackground(runInstallation(*m_preparedUpdate), lcUpdate, "Installing the update");
}

QCoro::Task<> AppUpdateManager::runInstallation(PreparedAppUpdate prepared)
{
    QPointer<AppUpdateManager> self(this);
    // On success neither the phase nor the task flag is reset: the program stays in installing,
    // with no new task possible, until it quits.
    setPhase(Phase::installing);
    qCInfo(lcUpdate) << "Starting the external update installer.";
    std::exception_ptr failure;
    try {
        co_await m_installer->launchInstaller(prepared);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        qCInfo(lcUpdate) << "Update installer launched; terminating the current app.";
        if (onTerminationRequested)
            onTerminationRequested();
        else
            QCoreApplication::quit();
        co_return;
    }
    const AppUpdateError error = failureOf(failure);
    qCWarning(lcUpdate).noquote() << "Update installer failed to launch:" << error.description();
    // The installer removed the workspace: Try Again downloads and verifies
    // afresh, and nothing waits for confirmation, so quitting works again.
    m_preparedUpdate.reset();
    setUpdateTaskRunning(false);
    setPhase(Phase::failed, error.failureTextKey());
    if (onPreparationFailed)
        onPreparationFailed();
}

void AppUpdateManager::startPeriodicChecks()
{
    // The flag is never cleared, so the loop starts at most once per manager.
    if (m_hasPeriodicTask)
        return;
    m_hasPeriodicTask = true;
    runInBackground(runPeriodicChecks(), lcUpdate, "The periodic update check");
}

QCoro::Task<> AppUpdateManager::runPeriodicChecks()
{
    QPointer<AppUpdateManager> self(this);
    // The clock and token are copied into locals so the loop does not read members after the
    // manager is destroyed. The destructor's cancel makes sleep return false.
    Clock &clock = m_clock;
    const CancellationToken token = m_periodicChecks;
    for (;;) {
        const bool slept = co_await clock.sleep(periodicCheckInterval, token);
        if (!slept || !self)
            co_return;
        // Because the check is awaited before the next sleep, each interval is measured from the
        // end of the previous check.
        co_await self->checkForUpdates();
    }
}

void AppUpdateManager::setPhase(Phase phase, const QString &failureKey)
{
    m_phase = phase;
    // The key is kept only for the failed phase; any other phase clears it.
    m_failureKey = phase == Phase::failed ? failureKey : QString();
    Q_EMIT phaseChanged();
    // stateChanged is also emitted because canStartAvailableUpdate depends on the phase.
    Q_EMIT stateChanged();
}

void AppUpdateManager::setUpdateTaskRunning(bool running)
{
    m_hasUpdateTask = running;
    Q_EMIT stateChanged();
}

void AppUpdateManager::setDownloadProgress(double progress)
{
    m_downloadProgress = progress;
    Q_EMIT downloadProgressChanged();
}

void AppUpdateManager::setAvailableUpdate(std::optional<AppUpdateInfo> update)
{
    m_availableUpdate = std::move(update);
    Q_EMIT availableUpdateChanged();
    Q_EMIT stateChanged();
}

std::optional<AppUpdateInfo> AppUpdateManager::savedForcedUpdate() const
{
    const std::optional<QByteArray> data = m_preferences.dataValue(QLatin1String(pendingForcedUpdateKey));
    // A missing entry, or data that fromJsonData cannot read, both give no saved update.
    return data ? AppUpdateInfo::fromJsonData(*data) : std::nullopt;
}

void AppUpdateManager::setSavedForcedUpdate(const std::optional<AppUpdateInfo> &update)
{
    // The entry is removed only when it exists, so clearing an absent key writes nothing.
    if (update)
        m_preferences.setData(QLatin1String(pendingForcedUpdateKey), update->toJsonData());
    else if (m_preferences.contains(QLatin1String(pendingForcedUpdateKey)))
        m_preferences.remove(QLatin1String(pendingForcedUpdateKey));
}

} // namespace quorril
