#pragma once

#include <QAnimationDriver>
#include <QDateTime>

namespace quorril {

class Clock;
class ClockTimer;

// Advances every Qt Quick and Qt animation of its thread at most 24 times a
// second. The software renderer has no vsync to hold animations back, and an
// update request costs nothing with QT_QPA_UPDATE_IDLE_TIME=0, so Qt's own
// driver (a 16 ms timer, and animators that ask for the next frame straight
// away) would keep a spinner drawing as fast as the event loop turns. Its
// timer runs only while some animation runs.
class PacedAnimationDriver final : public QAnimationDriver {
    Q_OBJECT
public:
    static constexpr int frameIntervalMs = 42;

    // Tests pass a manual clock; the program runs on the system clock.
    explicit PacedAnimationDriver(Clock &clock, QObject *parent = nullptr);
    ~PacedAnimationDriver() override;

    qint64 elapsed() const override;
    // Advances so far, for tests and the measuring tools.
    quint64 frameCount() const { return m_frames; }

    // Installs a driver on the system clock for the calling thread (the GUI thread).
    static void installForProgram();

private:
    void tick();

    Clock &m_clock;
    ClockTimer *m_timer;
    QDateTime m_startedAt;
    quint64 m_frames = 0;
};

} // namespace quorril
