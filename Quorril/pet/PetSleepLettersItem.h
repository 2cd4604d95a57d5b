#pragma once

#include "PetBoxItem.h"
#include "PetIdleMotion.h"
#include "PetSpriteNode.h"

#include <QHash>
#include <QImage>
#include <QtQml/qqmlregistration.h>
#include <array>

namespace quorril {

// The three rising "z" letters of the sleeping character, laid over the
// 246 pt character box and scaled and turned with it. Each letter repeats
// every 2.1 s, a third of a period after the previous one, and is drawn in
// nine steps per period. The three letters of a step are one image made
// once, so a step costs the window one small area to copy, about four
// times a second.
class PetSleepLettersItem : public quorril::PetBoxItem {
    Q_OBJECT
    QML_ELEMENT
    // Seconds since 2001-01-01 UTC; the letters move when it crosses a step.
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY timeChanged)
    // 0 hidden, 1 shown; in between the letters fade and shrink to 0.8.
    Q_PROPERTY(double appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)

public:
    explicit PetSleepLettersItem(QQuickItem *parent = nullptr);

    // The idle motion's letters clock ticks once per step.
    static constexpr double period = PetIdleMotion::lettersPeriodMs / 1000.0;
    static constexpr int stepsPerPeriod = PetIdleMotion::lettersSteps;
    // The letters, a third of a period apart, step together.
    static_assert(stepsPerPeriod % 3 == 0);

    double time() const { return m_time; }
    void setTime(double value);
    double appearance() const { return m_appearance; }
    void setAppearance(double value);

    // The step (0..8) of letter n (0, 1, 2) at `time`.
    static int step(double time, int n);

Q_SIGNALS:
    void timeChanged();
    void appearanceChanged();

protected:
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override;
    void dropImages() override;

private:
    struct Sprite {
        quint64 id = 0;
        QImage image;
        QPointF topLeft; // device pixels from the box's top-left corner
    };
    using Steps = std::array<int, 3>;
    // The three letters at their steps; a null image when none shows.
    const Sprite &frame(const Steps &steps, int appearanceStep, int leanSteps);
    Sprite renderFrame(const Steps &steps, int appearanceStep, int leanSteps) const;
    Sprite renderLetter(bool capital, int step, int appearanceStep, int leanSteps) const;

    double m_time = 0;
    double m_appearance = 0;
    QHash<quint64, Sprite> m_sprites;
    QList<quint64> m_recent; // frame keys, most recently used first
    QList<PetSprite> m_shown; // placed before the shift
    bool m_spritesDropped = false; // the node may hold textures of sprites no longer kept
};

} // namespace quorril
