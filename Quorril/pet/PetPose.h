#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace quorril {

class Clock;
class ClockTimer;

// The character's pose: how far it leans, how far it is shifted and how far
// asleep it is. Falling asleep tilts it by -2.2 degrees and drops it by 2 pt
// over 0.55 s (ease in and out); waking takes 0.24 s (ease out). Turning
// towards the pointer leans it by 0.55 degrees and shifts it by 2.4 pt
// sideways and 1.2 pt down per unit of look offset, each change over 0.28 s
// (ease in and out). It moves on the injected clock at most 24 times a second
// and only while something changes; the view only draws it.
class PetPose : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pet's idle life")
    Q_PROPERTY(double lean READ lean NOTIFY changed)
    Q_PROPERTY(double shiftX READ shiftX NOTIFY changed)
    Q_PROPERTY(double shiftY READ shiftY NOTIFY changed)
    // 0 awake, 1 asleep: also how far the eyes are closed and the letters shown.
    Q_PROPERTY(double sleepAmount READ sleepAmount NOTIFY changed)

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

    enum class Curve { easeInOut, easeOut };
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
    bool isMoving() const;

    void setSleeping(bool sleeping);
    void setLookOffset(QSizeF look);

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

    qint64 nowMs() const;
    void retarget(Transition &transition, double to, int durationMs, Curve curve);
    void step();

    Clock *m_clock;
    ClockTimer *m_frameTimer;
    Transition m_sleep;
    Transition m_lookX;
    Transition m_lookY;
    double m_sleepAmount = 0;
    Values m_values;
};

} // namespace quorril
