#pragma once

#include "ui/WorkerPaintedItem.h"

#include <QtQml/qqmlregistration.h>

namespace quorril {

class Clock;
class ClockTimer;

// The breathing disc of the meditation column: glow, halo, track and the
// progress ring, in a fixed 160 x 160 frame. It breathes (one breath every
// 7.6 s, redrawn at most 24 times a second) only while `breathing` is true;
// otherwise it rests at b = 0.35 and runs no timer at all.
class MeditationAuraItem : public quorril::WorkerPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(bool breathing READ isBreathing WRITE setBreathing NOTIFY breathingChanged)
    Q_PROPERTY(double breath READ breath NOTIFY breathChanged)
public:
    static constexpr int frameIntervalMs = 42; // 24 frames a second at most
    static constexpr double restingBreath = 0.35;

    explicit MeditationAuraItem(QQuickItem *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    bool isBreathing() const { return m_breathing; }
    void setBreathing(bool breathing);
    // b in [0, 1]: 0.35 at rest.
    double breath() const { return m_breath; }
    bool isAnimating() const;

    // The breath at `secondsSinceReference` (seconds since 2001-01-01 UTC).
    static double breathAt(double secondsSinceReference);

    // Tests drive the timeline with their own clock.
    static void setClock(Clock *clock);

Q_SIGNALS:
    void progressChanged();
    void breathingChanged();
    void breathChanged();

protected:
    void paintContent(QPainter *painter) override;

private:
    void tick();

    double m_progress = 0.018;
    bool m_breathing = false;
    double m_breath = restingBreath;
    ClockTimer *m_timer;
};

} // namespace quorril
