#pragma once

#include "PetSpriteNode.h"

#include <QHash>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// The three rising "z" letters of the sleeping character, laid over the
// 246 pt character box and scaled and turned with it. Each letter repeats
// every 2.1 s, a third of a period after the previous one, and is drawn in
// 21 steps per period from images made once, so the animation costs only
// copying three small images ten times a second.
class PetSleepLettersItem : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Seconds since 2001-01-01 UTC; the letters move when it crosses a step.
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY timeChanged)
    // 0 hidden, 1 shown; in between the letters fade and shrink to 0.8.
    Q_PROPERTY(double appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    Q_PROPERTY(double characterScale READ characterScale WRITE setCharacterScale NOTIFY poseChanged)
    Q_PROPERTY(double lean READ lean WRITE setLean NOTIFY poseChanged)
    Q_PROPERTY(double shiftX READ shiftX WRITE setShiftX NOTIFY poseChanged)
    Q_PROPERTY(double shiftY READ shiftY WRITE setShiftY NOTIFY poseChanged)

public:
    explicit PetSleepLettersItem(QQuickItem *parent = nullptr);

    static constexpr double period = 2.1;
    static constexpr int stepsPerPeriod = 21;

    double time() const { return m_time; }
    void setTime(double value);
    double appearance() const { return m_appearance; }
    void setAppearance(double value);
    double characterScale() const { return m_characterScale; }
    void setCharacterScale(double value);
    double lean() const { return m_lean; }
    void setLean(double value);
    double shiftX() const { return m_shift.x(); }
    void setShiftX(double value);
    double shiftY() const { return m_shift.y(); }
    void setShiftY(double value);

    // The step (0..20) of letter n (0, 1, 2) at `time`.
    static int step(double time, int n);

Q_SIGNALS:
    void timeChanged();
    void appearanceChanged();
    void poseChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    struct Sprite {
        quint64 id = 0;
        QImage image;
        QPointF topLeft; // device pixels from the box's top-left corner
    };
    const Sprite &sprite(bool capital, int step, int appearanceStep, int leanStep);
    Sprite renderSprite(bool capital, int step, int appearanceStep, int leanStep) const;
    void setPoseValue(double &member, double value);
    qreal devicePixelRatio() const;

    double m_time = 0;
    double m_appearance = 0;
    double m_characterScale = 1;
    double m_lean = 0;
    QPointF m_shift;
    QHash<quint64, Sprite> m_sprites;
    QList<PetSprite> m_shown;
    QList<quint64> m_recent; // sprite keys, most recently used first
};

} // namespace quorril
