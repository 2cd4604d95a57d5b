#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>

class QAbstractAnimation;

namespace quorril {

class Clock;

// The breathing disc of the meditation column: glow, halo and track in a
// fixed 160 x 160 frame (the progress ring is drawn above it). It breathes
// (one breath every 7.6 s) only while `breathing` is true; otherwise it rests
// at b = 0.35 and runs nothing. The breath steps with the animations of the
// window, at most 24 times a second, and moves through a few levels painted
// once each: a frame shows a painted level and paints nothing, and a step
// that stays on the same level draws no frame at all.
class MeditationAuraItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool breathing READ isBreathing WRITE setBreathing NOTIFY breathingChanged)
    Q_PROPERTY(double breath READ breath NOTIFY breathChanged)
public:
    static constexpr double restingBreath = 0.35;
    // Levels 0.05 apart: the halo moves less than half a pixel from one to
    // the next, and the resting breath is one of them.
    static constexpr int levelCount = 21;

    explicit MeditationAuraItem(QQuickItem *parent = nullptr);
    ~MeditationAuraItem() override;

    bool isBreathing() const { return m_breathing; }
    void setBreathing(bool breathing);
    // b in [0, 1], on one of the levels: 0.35 at rest.
    double breath() const { return double(m_level) / (levelCount - 1); }
    bool isAnimating() const;

    // The breath at `secondsSinceReference` (seconds since 2001-01-01 UTC).
    static double breathAt(double secondsSinceReference);

    // Tests drive the timeline with their own clock.
    static void setClock(Clock *clock);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void breathingChanged();
    void breathChanged();

private:
    void step();
    void setLevel(int level);
    const QImage &levelImage(int level, qreal devicePixelRatio);
    void paintLevel(QPainter *painter, double b) const;

    bool m_breathing = false;
    int m_level;
    std::unique_ptr<QAbstractAnimation> m_steps;
    std::array<QImage, levelCount> m_levels;
};

} // namespace quorril
