/*
 * Runs the character's unattended life on the view model's injected clock. A blink coroutine
 * closes and opens the eyes at random intervals, and a long-idle coroutine checks every 20 s
 * whether the pet has gone unused past the limit, then puts it to sleep. Both run only between
 * appear() and disappear(), each under its own PetDelayedTask, whose restart() hands out a fresh
 * cancellation token. The sleep state drives PetIdleMotion (breathing while awake, letters while
 * asleep) and PetPose, and it restarts the blink loop so blinking stops during sleep. Any
 * interaction, or a feature becoming active, records the time and wakes the pet.
 */
#include "PetIdleLife.h"

#include "PetLog.h"
#include "PetViewModel.h"
#include "common/AppFeatureActivity.h"
#include "common/NotificationNames.h"
#include "foundation/NotificationCenter.h"
#include "foundation/BackgroundTask.h"
#include "foundation/Clock.h"
#include "foundation/MemoryRelease.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"

#include <QPointer>
#include <cmath>

namespace quorril {

namespace {
std::chrono::milliseconds fromNanoseconds(quint64 ns)
{
    // Rounds to the nearest millisecond: 1,499,999 ns gives 1 ms and 1,500,000 ns gives 2 ms.
    return std::chrono::milliseconds(qint64(std::llround(double(ns) / 1e6)));
}
} // namespace

PetIdleLife::PetIdleLife(PetViewModel &pet)
    : m_pet(pet)
{
    const PetViewEnvironment &env = m_pet.environment();
    // Construction counts as an interaction, so the first sleep can come no earlier than idleLimit
    // after creation.
    m_lastInteraction = env.clock->now();
    m_motion = new PetIdleMotion(env.clock, this);
    m_pose = new PetPose(env.clock, this);
    connect(&m_pet, &PetViewModel::characterChanged, this, &PetIdleLife::restartBlinkTask);
    env.center->addObserver(QString::fromLatin1(NotificationNames::quorrilFeatureDidBecomeActive), this,
                            [this](const Notification &) { markInteraction(); });
}

PetIdleLife::~PetIdleLife()
{
    // Ends both loops while this object is whole; they hold no strong reference to it.
    m_blinkTask.cancel();
    m_longIdleTask.cancel();
}

QString PetIdleLife::blinkTaskID() const
{
    // Yields "<character>:true" or "<character>:false"; restartBlinkTask uses it to tell whether
    // the running loop still fits.
    return m_pet.selectedCharacterRawValue() + QLatin1Char(':')
           + (m_isSleeping ? QStringLiteral("true") : QStringLiteral("false"));
}

void PetIdleLife::appear()
{
    if (m_isOnScreen)
        return;
    m_isOnScreen = true;
    restartBlinkTask();
    runInBackground(runLongIdleLoop(m_longIdleTask.restart()), lcPet, "The idle loop");
    updateIdleMotion();
}

void PetIdleLife::disappear()
{
    if (!m_isOnScreen)
        return;
    m_isOnScreen = false;
    m_blinkTask.cancel();
    // Forgetting the ID lets the next appear() start a fresh loop even when the character and
    // sleep state are unchanged.
    m_runningBlinkTaskID.clear();
    m_longIdleTask.cancel();
    updateIdleMotion();
}

void PetIdleLife::updateIdleMotion()
{
    m_motion->setBreathing(m_isOnScreen && !m_isSleeping);
    m_motion->setLettersRunning(m_isOnScreen && m_isSleeping);
}

void PetIdleLife::setBlinking(bool value)
{
    if (m_isBlinking == value)
        return;
    m_isBlinking = value;
    const PetBlinkProfile profile = m_pet.plugin().blinkProfile();
    const double seconds = value ? profile.closeAnimationDuration : profile.openAnimationDuration;
    // Closing uses the profile's close duration and opening uses its open duration, converted to
    // milliseconds: 0.12 s becomes 120 ms.
    m_pose->setBlinking(value, int(std::lround(1000 * seconds)));
    Q_EMIT isBlinkingChanged();
}

void PetIdleLife::setSleeping(bool value)
{
    if (m_isSleeping == value)
        return;
    m_isSleeping = value;
    m_pose->setSleeping(value);
    Q_EMIT isSleepingChanged();
    updateIdleMotion();
    restartBlinkTask();
}

void PetIdleLife::setLookOffset(QSizeF value)
{
    if (m_lookOffset == value)
        return;
    m_lookOffset = value;
    m_pose->setLookOffset(value);
    Q_EMIT lookOffsetChanged();
}

void PetIdleLife::markInteraction()
{
    m_lastInteraction = m_pet.environment().clock->now();
    if (m_isSleeping)
        wakeUp();
}

void PetIdleLife::wakeUp()
{
    setSleeping(false);
}

void PetIdleLife::enterSleep()
{
    // Each overlay and pending click is dropped before setSleeping, and setSleeping then cancels
    // the blink loop through restartBlinkTask.
    PetActions &actions = *m_pet.actions();
    m_pet.toast()->clear();
    actions.cancelPendingClick();
    setBlinking(false);
    actions.setInteractionCardVisible(false);
    actions.setQuickActionsVisible(false);
    setLookOffset(QSizeF(0, 0));
    setSleeping(true);
    // Asleep, often for hours, the pet needs little of what it drew awake: the
    // figure lets its awake poses go and the overlays close. Once that has
    // settled, the freed memory goes back to the system, which glibc does not
    // do by itself for blocks in the middle of its heap.
    m_pet.environment().clock->singleShot(memoryReleaseDelay, this, [this] {
        // The pet may have woken during the delay; memory is released only if it is still asleep.
        if (m_isSleeping)
            releaseFreedMemory();
    });
}

// MARK: blinking

void PetIdleLife::restartBlinkTask()
{
    if (!m_isOnScreen)
        return;
    const QString id = blinkTaskID();
    // When the same character and sleep state already have a pending loop, it is left alone, so a
    // repeated characterChanged does not reset the blink timing.
    if (id == m_runningBlinkTaskID && m_blinkTask.isPending())
        return;
    m_runningBlinkTaskID = id;
    m_blinkTask.cancel();
    // Asleep, no loop runs and the eyes are left in the not-blinking state.
    if (m_isSleeping) {
        setBlinking(false);
        return;
    }
    runInBackground(runBlinkLoop(m_blinkTask.restart()), lcPet, "The blink loop");
}

QCoro::Task<> PetIdleLife::runBlinkLoop(CancellationToken token)
{
    // Every co_await checks self afterwards, so members are never touched once this object is
    // destroyed.
    QPointer<PetIdleLife> self(this);
    const PetBlinkProfile profile = m_pet.plugin().blinkProfile();
    const PetViewEnvironment &env = m_pet.environment();
    if (token.isCancelled())
        co_return;
    quint64 wait = profile.firstDelay;
    for (;;) {
        const bool elapsed = co_await env.clock->sleep(fromNanoseconds(wait), token);
        if (!elapsed || token.isCancelled() || !self)
            co_return;
        if (!m_isSleeping) {
            const bool blinked = co_await performBlink(profile, token);
            if (!blinked || token.isCancelled() || !self)
                co_return;
            // A second blink follows, after secondBlinkGap, when the random draw is below
            // secondBlinkChance.
            if (profile.secondBlinkChance > env.random()) {
                const bool gapElapsed = co_await env.clock->sleep(fromNanoseconds(profile.secondBlinkGap), token);
                if (!gapElapsed || token.isCancelled() || !self)
                    co_return;
                const bool blinkedAgain = co_await performBlink(profile, token);
                if (!blinkedAgain || token.isCancelled() || !self)
                    co_return;
            }
        }
        const quint64 low = profile.interval.lowerBound;
        // Clamping high to at least low keeps the unsigned high - low from wrapping. For example,
        // low 2 s, high 6 s and a draw of 0.25 give a wait of 3 s.
        const quint64 high = std::max(profile.interval.upperBound, low);
        wait = low + quint64(std::llround(env.random() * double(high - low)));
    }
}

QCoro::Task<bool> PetIdleLife::performBlink(PetBlinkProfile profile, CancellationToken token)
{
    QPointer<PetIdleLife> self(this);
    // A skipped blink reports true so that the loop keeps going.
    if (token.isCancelled() || m_isSleeping)
        co_return true;
    setBlinking(true);
    const bool elapsed = co_await m_pet.environment().clock->sleep(fromNanoseconds(profile.closedDuration), token);
    if (!self)
        co_return false;
    // Runs even when the wait was cancelled, so the eyes are never left closed.
    setBlinking(false);
    co_return elapsed;
}

// MARK: sleep

QCoro::Task<> PetIdleLife::runLongIdleLoop(CancellationToken token)
{
    QPointer<PetIdleLife> self(this);
    const PetViewEnvironment &env = m_pet.environment();
    for (;;) {
        if (token.isCancelled() || !self)
            co_return;
        co_await env.clock->sleep(idleCheckInterval, token);
        if (token.isCancelled() || !self)
            co_return;
        const auto &activity = *env.featureActivity;
        const PetActions &actions = *m_pet.actions();
        // Only idle when no overlay is open, no reminder delivery is current and no feature is
        // active; otherwise this check is skipped until the next one.
        const bool idle = !actions.isQuickActionsVisible() && !actions.isInteractionCardVisible()
                          && !(env.deliveries && env.deliveries->hasCurrent())
                          && activity.activeFeatures().isEmpty();
        if (!idle)
            continue;
        QDateTime reference = m_lastInteraction;
        const QDateTime closedAt = activity.lastAllFeaturesClosedAt();
        // Idle time counts from the later of the last interaction and the moment all features
        // closed.
        if (closedAt.isValid() && closedAt >= reference)
            reference = closedAt;
        // For example, last activity at 10:00:00 and a check at 10:02:20 give 140,000 ms > 120,000
        // ms, so the pet sleeps. With checks every 20 s, sleep can start up to one interval past
        // the limit.
        if (reference.msecsTo(env.clock->now()) > std::chrono::milliseconds(idleLimit).count())
            enterSleep();
    }
}

} // namespace quorril
