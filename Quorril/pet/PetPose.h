#pragma once

#include <QObject>
#include <QSizeF>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace quorril {

class Clock;
class ClockTimer;

// The character's pose: how far it leans, how far it is shifted, how far its
// eyes are closed for a blink and how far asleep it is. Falling asleep tilts
// it by -2.2 degrees and drops it by 2 pt over 0.55 s (ease in and out);
// waking takes 0.24 s (ease out). Turning towards the pointer leans it by
// 0.55 degrees and shifts it by 2.4 pt sideways and 1.2 pt down per unit of
// look offset, each change over 0.28 s (ease in and out). A blink closes the
// eyes with an ease-out and opens them with an ease-in, over the character's
// own durations. It moves on the injected clock at most 24 times a second and
// only while something changes; a turn alone moves only when it reaches
// another drawn step (leans of `drawnLeanStep` degrees, shifts of whole
// device pixels). The view only draws it.
class PetPose : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pet's idle life")
    Q_PROPERTY(double lean READ lean NOTIFY changed)
    Q_PROPERTY(double shiftX READ shiftX NOTIFY changed)
    Q_PROPERTY(double shiftY READ shiftY NOTIFY changed)
    // 0 awake, 1 asleep: also how far the eyes are closed and the letters shown.
    Q_PROPERTY(double sleepAmount READ sleepAmount NOTIFY changed)
    // 0 open, 1 closed for a blink.
    Q_PROPERTY(double blinkAmount READ blinkAmount NOTIFY changed)
    // Device pixels per point of the window the pose is drawn in.
    Q_PROPERTY(double pixelRatio READ pixelRatio WRITE setPixelRatio)

public:
    PetPose(Clock *clock, QObject *parent);

    static constexpr double sleepLean = -2.2;
    static constexpr double sleepDrop = 2;
    static constexpr double leanPerLook = 0.55;
    static constexpr double shiftXPerLook = 2.4;
    static constexpr double shiftYPerLook = 1.2;
    static constexpr int fallAsleepMs = 550;
    static constexpr int wakeMs = 240;
    static constexpr int turnMs = 280;
    static constexpr int frameMs = 1000 / 24;
    // The view draws leans in steps of this many degrees.
    static constexpr double drawnLeanStep = 0.05;

    enum class Curve { easeInOut, easeOut, easeIn };
    static double eased(Curve curve, double progress);

    struct Values {
        double lean = 0;
        double shiftX = 0;
        double shiftY = 0;
    };
    // The pose for a look offset and a sleep amount, both already animated.
    static Values at(QSizeF look, double sleepAmount);

    double lean() const { return m_values.lean; }
    double shiftX() const { return m_values.shiftX; }
    double shiftY() const { return m_values.shiftY; }
    double sleepAmount() const { return m_sleepAmount; }
    double blinkAmount() const { return m_blinkAmount; }
    bool isMoving() const;
    double pixelRatio() const { return m_pixelRatio; }
    void setPixelRatio(double ratio) { m_pixelRatio = ratio; }

    void setSleeping(bool sleeping);
    void setLookOffset(QSizeF look);
    // Closes or opens the eyes over `durationMs`.
    void setBlinking(bool closed, int durationMs);

Q_SIGNALS:
    void changed();

private:
    // One value on its way from `from` to `to`.
    struct Transition {
        double from = 0;
        double to = 0;
        qint64 startMs = 0;
        int durationMs = 0;
        Curve curve = Curve::easeInOut;
        double valueAt(qint64 ms) const;
        bool isDone(qint64 ms) const { return ms - startMs >= durationMs; }
    };

    // What the view draws of a pose: lean steps and whole device pixels.
    struct Drawn {
        qint64 lean, x, y;
        bool operator==(const Drawn &) const = default;
    };

    qint64 nowMs() const;
    Values valuesAt(qint64 ms) const;
    Drawn drawn(const Values &values) const;
    // The next frame after `now` worth drawing; none once everything is done.
    std::optional<qint64> nextFrame(qint64 now) const;
    void retarget(Transition &transition, double to, int durationMs, Curve curve);
    void step();

    Clock *m_clock;
    ClockTimer *m_frameTimer;
    Transition m_sleep;
    Transition m_lookX;
    Transition m_lookY;
    Transition m_blink;
    double m_sleepAmount = 0;
    double m_blinkAmount = 0;
    Values m_values;
    double m_pixelRatio = 1;
    qint64 m_nextFrameMs = 0;
};

} // namespace quorril
