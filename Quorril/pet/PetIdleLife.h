#pragma once

#include "PetIdleMotion.h"
#include "PetPose.h"
#include "characters/PetCharacterPlugin.h"
#include "PetDelayedTask.h"

#include <QDateTime>
#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

namespace quorril {

class PetViewModel;

// The character's life while nobody uses it: blinking, where it looks,
// breathing, and falling asleep after a long idle time.
class PetIdleLife : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pet view model")
    Q_PROPERTY(bool isBlinking READ isBlinking NOTIFY isBlinkingChanged)
    Q_PROPERTY(bool isSleeping READ isSleeping NOTIFY isSleepingChanged)
    Q_PROPERTY(QSizeF lookOffset READ lookOffset NOTIFY lookOffsetChanged)
    Q_PROPERTY(quorril::PetIdleMotion *motion READ motion CONSTANT)
    Q_PROPERTY(quorril::PetPose *pose READ pose CONSTANT)

public:
    explicit PetIdleLife(PetViewModel &pet);
    ~PetIdleLife() override;

    static constexpr std::chrono::seconds idleLimit{120};
    static constexpr std::chrono::seconds idleCheckInterval{20};
    // After falling asleep, when the memory freed by it goes back to the system.
    static constexpr std::chrono::seconds memoryReleaseDelay{5};

    bool isBlinking() const { return m_isBlinking; }
    bool isSleeping() const { return m_isSleeping; }
    QSizeF lookOffset() const { return m_lookOffset; }
    PetIdleMotion *motion() const { return m_motion; }
    PetPose *pose() const { return m_pose; }
    QDateTime lastInteraction() const { return m_lastInteraction; }
    QString blinkTaskID() const;

    // On screen / off screen: starts and stops the blink and long-idle tasks.
    void appear();
    void disappear();

    Q_INVOKABLE void markInteraction();
    void setLookOffset(QSizeF value);
    void enterSleep();
    void wakeUp();

Q_SIGNALS:
    void isBlinkingChanged();
    void isSleepingChanged();
    void lookOffsetChanged();

private:
    void setBlinking(bool value);
    void setSleeping(bool value);
    void restartBlinkTask();
    void updateIdleMotion();

    QCoro::Task<> runBlinkLoop(CancellationToken token);
    QCoro::Task<bool> performBlink(PetBlinkProfile profile, CancellationToken token);
    QCoro::Task<> runLongIdleLoop(CancellationToken token);

    PetViewModel &m_pet;
    bool m_isOnScreen = false;
    bool m_isBlinking = false;
    bool m_isSleeping = false;
    QSizeF m_lookOffset;
    QDateTime m_lastInteraction;
    PetDelayedTask m_blinkTask;
    PetDelayedTask m_longIdleTask;
    QString m_runningBlinkTaskID;
    PetIdleMotion *m_motion = nullptr;
    PetPose *m_pose = nullptr;
};

} // namespace quorril
