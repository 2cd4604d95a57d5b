#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace quorril {

class NotificationCenter;
class Clock;

// Which feature surfaces are open, and the meditation lock that covers the
// conversation and the music while a meditation runs. The first surface to
// open posts quorril.featureDidBecomeActive after the caller has returned;
// the last one to close stamps lastAllFeaturesClosedAt.
// Every feature window records itself here; the pet and the shell read it.
class AppFeatureActivity : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isMeditationUsageLocked READ isMeditationUsageLocked WRITE setMeditationUsageLocked NOTIFY
                   meditationUsageLockChanged)
public:
    enum class Feature {
        conversation,
        meditation,
        dailyFortune,
        fortuneTelling,
        login,
        petQuickActions,
        petInteractionCard,
        musicPlayer,
        dailyAlmanacReminder,
    };
    Q_ENUM(Feature)

    AppFeatureActivity(Clock &clock, NotificationCenter &center, QObject *parent = nullptr);

    static AppFeatureActivity &shared();
    static AppFeatureActivity *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void set(quorril::AppFeatureActivity::Feature feature, bool active);

    bool isMeditationUsageLocked() const { return m_isMeditationUsageLocked; }
    // Notifies on every assignment, also of the value it already holds.
    void setMeditationUsageLocked(bool locked);

    const QSet<Feature> &activeFeatures() const { return m_activeFeatures; }
    bool isActive(Feature feature) const { return m_activeFeatures.contains(feature); }
    QDateTime lastAllFeaturesClosedAt() const { return m_lastAllFeaturesClosedAt; }

Q_SIGNALS:
    void meditationUsageLockChanged();
    void activeFeaturesChanged();

private:
    Clock &m_clock;
    NotificationCenter &m_center;
    bool m_isMeditationUsageLocked = false;
    QSet<Feature> m_activeFeatures;
    QDateTime m_lastAllFeaturesClosedAt;
};

} // namespace quorril
