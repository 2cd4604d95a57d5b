#include "AppUpdateManager.h"

#include "AppUpdateAPIClient.h"
#include "AppVersion.h"
#include "UpdateLog.h"
#include "foundation/Clock.h"
#include "foundation/Preferences.h"
#include "foundation/ServiceEndpoints.h"

#include <QPointer>

namespace quorril {

AppUpdateManager::AppUpdateManager(std::unique_ptr<AppUpdateChecking> checker, Preferences &preferences,
                                   Clock &clock, QObject *parent)
    : QObject(parent)
    , m_checker(std::move(checker))
    , m_preferences(preferences)
    , m_clock(clock)
{
    const std::optional<AppUpdateInfo> saved = savedForcedUpdate();
    if (saved && saved->isValidUpdate())
        m_availableUpdate = saved;
    else
        setSavedForcedUpdate(std::nullopt);
}

AppUpdateManager::~AppUpdateManager()
{
    // The periodic loop's sleep ends now instead of outliving the manager by hours.
    m_periodicChecks.cancel();
}

AppUpdateManager &AppUpdateManager::shared()
{
    static auto *manager = new AppUpdateManager(std::make_unique<AppUpdateAPIClient>(ServiceEndpoints::restBaseUrl()),
                                                Preferences::standard(), Clock::system());
    return *manager;
}

bool AppUpdateManager::canStartAvailableUpdate() const
{
    return m_availableUpdate && !m_hasPreparedUpdate && !m_hasUpdateTask && m_phase == Phase::idle;
}

QCoro::Task<std::optional<AppUpdateInfo>> AppUpdateManager::checkForUpdates()
{
    if (m_hasUpdateTask || m_hasPreparedUpdate)
        co_return std::optional<AppUpdateInfo>(m_availableUpdate);
    setPhase(Phase::checking);
    QPointer<AppUpdateManager> self(this);
    const AppUpdateCheckResult result = co_await m_checker->check(AppVersion::current());
    if (!self)
        co_return std::nullopt;
    if (const auto *info = std::get_if<AppUpdateInfo>(&result)) {
        const bool valid = info->isValidUpdate();
        setAvailableUpdate(valid ? std::optional(*info) : std::nullopt);
        setSavedForcedUpdate(valid && info->isForceUpdate ? std::optional(*info) : std::nullopt);
    } else if (const auto *error = std::get_if<AppUpdateError>(&result)) {
        qCWarning(lcUpdate).noquote() << "update check failed:" << error->description();
    }
    setPhase(Phase::idle);
    co_return std::optional<AppUpdateInfo>(m_availableUpdate); // a copy: the member must survive
}

QCoro::Task<bool> AppUpdateManager::recoverPendingUpdate()
{
    if (m_hasUpdateTask || m_hasPreparedUpdate)
        co_return m_hasPreparedUpdate;
    // No installer is part of this build, so no package can have been left by an earlier run.
    setPhase(Phase::preparing);
    setPhase(Phase::idle);
    co_return false;
}

void AppUpdateManager::prepareAvailableUpdate()
{
    if (m_hasPreparedUpdate) {
        setPhase(Phase::readyToRestart);
        if (onPresentationRequired)
            onPresentationRequired();
        return;
    }
    if (m_hasUpdateTask || !m_availableUpdate)
        return;
    // Without an installer the preparation fails at once; report it after the
    // caller returns, as a real download would.
    setPhase(Phase::downloading);
    m_hasUpdateTask = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            qCCritical(lcUpdate) << "Update package preparation failed:" << "installationFailed";
            m_hasUpdateTask = false;
            setPhase(Phase::idle);
            if (onPreparationFailed)
                onPreparationFailed();
        },
        Qt::QueuedConnection);
}

void AppUpdateManager::startPeriodicChecks()
{
    if (m_hasPeriodicTask)
        return;
    m_hasPeriodicTask = true;
    runPeriodicChecks();
}

QCoro::Task<> AppUpdateManager::runPeriodicChecks()
{
    QPointer<AppUpdateManager> self(this);
    Clock &clock = m_clock;
    const CancellationToken token = m_periodicChecks;
    for (;;) {
        if (!co_await clock.sleep(periodicCheckInterval, token) || !self)
            co_return;
        co_await self->checkForUpdates();
    }
}

void AppUpdateManager::setPhase(Phase phase)
{
    m_phase = phase;
    Q_EMIT phaseChanged();
    Q_EMIT stateChanged();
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
    return data ? AppUpdateInfo::fromJsonData(*data) : std::nullopt;
}

void AppUpdateManager::setSavedForcedUpdate(const std::optional<AppUpdateInfo> &update)
{
    if (update)
        m_preferences.setData(QLatin1String(pendingForcedUpdateKey), update->toJsonData());
    else if (m_preferences.contains(QLatin1String(pendingForcedUpdateKey)))
        m_preferences.remove(QLatin1String(pendingForcedUpdateKey));
}

} // namespace quorril
