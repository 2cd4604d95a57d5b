#include "PacedAnimationDriver.h"

#include "foundation/Clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <chrono>

namespace quorril {

namespace {

QPointer<PacedAnimationDriver> &programDriver()
{
    static QPointer<PacedAnimationDriver> driver;
    return driver;
}

// Uninstalling hands the animations back to Qt's timer, which needs the event
// loop; among the application's children it would go after the loop is gone.
void removeProgramDriver()
{
    delete programDriver().data();
}

} // namespace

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
    programDriver() = new PacedAnimationDriver(Clock::system(), QCoreApplication::instance());
    programDriver()->install();
    qAddPostRoutine(&removeProgramDriver);
}

} // namespace quorril
