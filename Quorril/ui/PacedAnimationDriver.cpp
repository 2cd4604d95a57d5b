#include "PacedAnimationDriver.h"

#include "foundation/Clock.h"

#include <QCoreApplication>
#include <chrono>

namespace quorril {

PacedAnimationDriver::PacedAnimationDriver(Clock &clock, QObject *parent)
    : QAnimationDriver(parent)
    , m_clock(clock)
    , m_timer(clock.createTimer(this))
{
    connect(m_timer, &ClockTimer::timeout, this, &PacedAnimationDriver::tick);
    connect(this, &QAnimationDriver::started, this, [this] {
        m_startedAt = m_clock.now();
        m_timer->start(std::chrono::milliseconds(frameIntervalMs));
    });
    connect(this, &QAnimationDriver::stopped, this, [this] { m_timer->stop(); });
}

PacedAnimationDriver::~PacedAnimationDriver()
{
    // The base destructor uninstalls the driver and signals that it stopped,
    // when this part of it is gone already.
    disconnect(this, &QAnimationDriver::stopped, this, nullptr);
    m_timer->stop();
}

qint64 PacedAnimationDriver::elapsed() const
{
    // The system clock is wall time, which can step; Qt's own elapsed timer is monotonic.
    if (&m_clock == &Clock::system())
        return QAnimationDriver::elapsed();
    return isRunning() ? m_startedAt.msecsTo(m_clock.now()) : 0;
}

void PacedAnimationDriver::tick()
{
    ++m_frames;
    advance();
}

void PacedAnimationDriver::installForProgram()
{
    auto *driver = new PacedAnimationDriver(Clock::system(), QCoreApplication::instance());
    driver->install();
}

} // namespace quorril
