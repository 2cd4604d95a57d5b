// PetViewModel: blinking and the long-idle sleep timer.
#include "PetViewModel.h"

#include "kit/AppFeatureActivity.h"
#include "foundation/Clock.h"
#include "reminders/DailyAlmanacReminderDeliveryCenter.h"

#include <QPointer>
#include <cmath>

namespace quorril {

namespace {
// Rounds to the nearest millisecond, halves away from zero: 1,500,000 ns gives 1.5, which becomes
// 2 ms; 400,000 ns gives 0 ms.
std::chrono::milliseconds fromNanoseconds(quint64 ns)
{
    return std::chrono::milliseconds(qint64(std::llround(double(ns) / 1e6)));
}
} // namespace

// Starts the blink loop only while on screen, and only when the task id differs from the running
// one or no task exists, so repeated calls with the same id leave the running loop alone.
void PetViewModel::restartBlinkTask()
{
    if (!m_isOnScreen)
        return;
    const QString id = blinkTaskID();
    if (id == m_runningBlinkTaskID && m_blinkTask)
        return;
    // The id is recorded before the sleeping check, so a later call with the same id while asleep
    // finds no task and starts one.
    m_runningBlinkTaskID = id;
    cancel(m_blinkTask);
    // While asleep the eyes are forced open and no loop runs; the old task is already cancelled.
    if (m_isSleeping) {
        setBlinking(false);
        return;
    }
    m_blinkTask = CancellationToken();
    runBlinkLoop(*m_blinkTask);
}

// Waits firstDelay, then repeats: blink, maybe a second blink after secondBlinkGap, then a random
// pause from the profile's interval. Every await is followed by checks of the token and of self,
// because the model may be cancelled or destroyed while suspended.
QCoro::Task<> PetViewModel::runBlinkLoop(CancellationToken token)
{
    QPointer<PetViewModel> self(this);
    // The profile is read once per loop, so a character change takes effect only when the loop is
    // restarted.
    const PetBlinkProfile profile = plugin().blinkProfile();
    if (token.isCancelled())
        co_return;
    quint64 wait = profile.firstDelay;
    for (;;) {
        const bool elapsed = co_await m_env.clock->sleep(fromNanoseconds(wait), token);
        if (!elapsed || token.isCancelled() || !self)
            co_return;
        if (!m_isSleeping) {
            if (!co_await performBlink(profile, token) || !self)
                co_return;
            // The draw lies in [0, 1), so a secondBlinkChance of 0.3 gives a double blink about
            // 30% of the time; 0 never does and 1 always does.
            if (profile.secondBlinkChance > m_env.random()) {
                if (!co_await m_env.clock->sleep(fromNanoseconds(profile.secondBlinkGap), token) || !self)
                    co_return;
                if (!co_await performBlink(profile, token) || !self || token.isCancelled())
                    co_return;
            } else if (token.isCancelled()) {
                co_return;
            }
        } else if (token.isCancelled()) {
            co_return;
        }
        const quint64 low = profile.interval.lowerBound;
        // An upper bound below the lower bound is raised to it, so the wait is then exactly the
        // lower bound.
        const quint64 high = std::max(profile.interval.upperBound, low);
        // With bounds of 2e9 and 6e9 ns and a draw of 0.5, this gives 4e9 ns, a 4000 ms pause.
        wait = low + quint64(std::llround(m_env.random() * double(high - low)));
    }
}

// Returns true when nothing was done because of cancellation or sleep, so the caller goes on to
// its own token check. Returns false when the model is gone or the closed-eye sleep was cut short.
QCoro::Task<bool> PetViewModel::performBlink(PetBlinkProfile profile, CancellationToken token)
{
    QPointer<PetViewModel> self(this);
    if (token.isCancelled() || m_isSleeping)
        co_return true;
    setBlinking(true);
    const bool elapsed = co_await m_env.clock->sleep(fromNanoseconds(profile.closedDuration), token);
    if (!self)
        co_return false;
    // Eyes reopen even when the sleep was interrupted, so a cancelled blink never leaves them
    // closed.
    setBlinking(false);
    co_return elapsed;
}

// Each idleCheckInterval it checks whether the pet is idle and, if so, whether the quiet time has
// passed idleLimit, then calls enterSleep().
QCoro::Task<> PetViewModel::runLongIdleLoop(CancellationToken token)
{
    QPointer<PetViewModel> self(this);
    for (;;) {
        if (token.isCancelled() || !self)
            co_return;
        // The sleep's result is ignored; the token check after it catches cancellation.
        co_await m_env.clock->sleep(idleCheckInterval, token);
        if (token.isCancelled() || !self)
            co_return;
        const auto &activity = *m_env.featureActivity;
        // Idle means no quick-action strip, no interaction card, no current reminder delivery (or
        // no delivery center) and no active app feature.
        const bool idle = !m_isQuickActionsVisible && !m_isInteractionCardVisible
                          && !(m_env.deliveries && m_env.deliveries->hasCurrent())
                          && activity.activeFeatures().isEmpty();
        if (!idle)
            continue;
        // Quiet time is measured from the later of the last interaction and the moment all
        // features last closed, so closing a feature restarts the count.
        QDateTime reference = m_lastInteraction;
        const QDateTime closedAt = activity.lastAllFeaturesClosedAt();
        if (closedAt.isValid() && closedAt >= reference)
            reference = closedAt;
        if (reference.msecsTo(m_env.clock->now()) > std::chrono::milliseconds(idleLimit).count())
            enterSleep();
    }
}

} // namespace quorril
