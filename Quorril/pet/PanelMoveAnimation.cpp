/*
 * Slides the panel's top-left from wherever it is when start() is called to a target, keeping the
 * frame size, by sampling the injected clock on a 16 ms timer. Position follows an
 * ease-in-ease-out curve over durationMs. A slide ends either by reaching the target, which calls
 * `finished` once, or by stop(), which drops it. Calling start() again re-reads the current
 * position, so a retarget mid-slide continues without a jump.
 */
#include "PanelMoveAnimation.h"

#include "PetPanel.h"

namespace quorril {

PanelMoveAnimation::PanelMoveAnimation(PetPanel *panel, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_panel(panel)
    , m_clock(clock)
    , m_timer(clock.createTimer(this))
    , m_curve(QEasingCurve::BezierSpline)
{
    // The standard ease-in-ease-out timing curve.
    m_curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    connect(m_timer, &ClockTimer::timeout, this, &PanelMoveAnimation::step);
}

void PanelMoveAnimation::start(const QPointF &target, std::function<void()> finished)
{
    // Read at start rather than stored from a previous slide, so a replaced slide resumes from the
    // panel's actual position.
    m_from = m_panel->frame().topLeft();
    m_to = target;
    m_startedAt = m_clock.now();
    m_finished = std::move(finished);
    m_timer->start(std::chrono::milliseconds(16));
}

void PanelMoveAnimation::stop()
{
    m_timer->stop();
    // Cleared so a stopped slide never reports completion, even if step() ran once more.
    m_finished = nullptr;
}

bool PanelMoveAnimation::isRunning() const
{
    return m_timer->isActive();
}

void PanelMoveAnimation::step()
{
    const qreal elapsed = m_startedAt.msecsTo(m_clock.now());
    // Elapsed time is measured from the clock, not counted in ticks, so late timer fires do not
    // slow the slide. Example: 160 ms gives progress 0.5, and this symmetric curve maps that to
    // eased 0.5, the midpoint.
    const qreal progress = std::clamp(elapsed / durationMs, 0.0, 1.0);
    const qreal eased = m_curve.valueForProgress(progress);
    m_panel->setFrame(QRectF(m_from + (m_to - m_from) * eased, m_panel->frame().size()));
    if (progress >= 1) {
        m_timer->stop();
        // Cleared before the call, so a callback that calls start() again keeps its new
        // `finished`.
        if (auto finished = std::exchange(m_finished, nullptr))
            finished();
    }
}

} // namespace quorril
