/*
 * Tracks which feature surfaces are open as a set and reacts when that set changes between empty
 * and non-empty. set() compares the set's size before and after, so opening or closing the same
 * feature twice emits nothing. The change from empty to non-empty posts the activation
 * notification asynchronously, and the change from non-empty to empty records the time from the
 * injected clock.
 */
#include "AppFeatureActivity.h"

#include "NotificationNames.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Clock.h"

#include <QQmlEngine>

namespace quorril {

AppFeatureActivity::AppFeatureActivity(Clock &clock, NotificationCenter &center, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_center(center)
    , m_lastAllFeaturesClosedAt(clock.now())
{
}

AppFeatureActivity &AppFeatureActivity::shared()
{
    static auto *activity = new AppFeatureActivity(Clock::system(), NotificationCenter::defaultCenter());
    return *activity;
}

AppFeatureActivity *AppFeatureActivity::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

void AppFeatureActivity::set(Feature feature, bool active)
{
    const bool wasEmpty = m_activeFeatures.isEmpty();
    const qsizetype countBefore = m_activeFeatures.size();
    if (active) {
        m_activeFeatures.insert(feature);
    } else {
        m_activeFeatures.remove(feature);
        // Closing meditation releases the lock even when it is already false, and that still emits
        // the lock signal.
        if (feature == Feature::meditation)
            setMeditationUsageLocked(false);
    }
    if (m_activeFeatures.size() != countBefore)
        Q_EMIT activeFeaturesChanged();

    if (wasEmpty && !m_activeFeatures.isEmpty())
        m_center.postAsync(QString::fromLatin1(NotificationNames::quorrilFeatureDidBecomeActive));
    else if (!wasEmpty && m_activeFeatures.isEmpty())
        m_lastAllFeaturesClosedAt = m_clock.now();
}

void AppFeatureActivity::setMeditationUsageLocked(bool locked)
{
    m_isMeditationUsageLocked = locked;
    Q_EMIT meditationUsageLockChanged();
}

} // namespace quorril
