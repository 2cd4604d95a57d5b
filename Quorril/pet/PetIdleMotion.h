#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace quorril {

class Clock;
class ClockTimer;

// The clocks of the character's idle motion, on the injected clock.
// Breathing (one cycle every 6.4 s) publishes its phase only when it moves
// the figure by a pixel, at most 24 times a second; the sleep letters' clock
// ticks once per step of the letters while they show.
class PetIdleMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pet view model")
    Q_PROPERTY(double breathPhase READ breathPhase NOTIFY breathPhaseChanged)
    // Levels per unit of phase worth a redraw (see PetFigureItem).
    Q_PROPERTY(int breathResolution READ breathResolution WRITE setBreathResolution NOTIFY breathResolutionChanged)
    Q_PROPERTY(double lettersTime READ lettersTime NOTIFY lettersTimeChanged)

public:
    PetIdleMotion(Clock *clock, QObject *parent);

    static constexpr double breathPeriod = 6.4;
    static constexpr double frameInterval = 1.0 / 24;
    // The sleep letters rise once every 2.1 s in nine steps, 233 1/3 ms each.
    static constexpr qint64 lettersPeriodMs = 2100;
    static constexpr int lettersSteps = 9;
    static constexpr double lettersInterval = lettersPeriodMs / 1000.0 / lettersSteps;

    double breathPhase() const { return m_breathPhase; }
    int breathResolution() const { return m_breathResolution; }
    void setBreathResolution(int levels);
    double lettersTime() const { return m_lettersTime; }

    void setBreathing(bool breathing);
    void setLettersRunning(bool running);

    // Seconds since 2001-01-01 UTC on the clock.
    double now() const;
    static double breathPhaseAt(double seconds);
    static int breathLevel(double phase, int resolution);
    // The first frame time (a multiple of 1/24 s) after `seconds` at which
    // the breath level differs from the level at `seconds`.
    static double nextBreathChange(double seconds, int resolution);

Q_SIGNALS:
    void breathPhaseChanged();
    void breathResolutionChanged();
    void lettersTimeChanged();

private:
    void breathe();
    void tickLetters();
    static std::chrono::milliseconds until(double from, double to);
    qint64 nowMs() const;

    Clock *m_clock;
    ClockTimer *m_breathTimer;
    ClockTimer *m_lettersTimer;
    bool m_breathing = false;
    double m_breathPhase = 0;
    int m_breathResolution = 3;
    int m_breathLevel = 0;
    double m_lettersTime = 0;
};

} // namespace quorril
