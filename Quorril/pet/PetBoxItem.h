#pragma once

#include "PetPose.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace quorril {

// Base of the items that draw the 246 pt character box from images cached at
// the screen's pixel size (the figure and the sleep letters). They share the
// pose that scales, turns and shifts the box. The shift moves the images by
// whole device pixels without drawing anew; a change of scale or pixel ratio
// drops what the item has cached.
class PetBoxItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(double characterScale READ characterScale WRITE setCharacterScale NOTIFY poseChanged)
    Q_PROPERTY(double lean READ lean WRITE setLean NOTIFY poseChanged)
    Q_PROPERTY(double shiftX READ shiftX WRITE setShiftX NOTIFY poseChanged)
    Q_PROPERTY(double shiftY READ shiftY WRITE setShiftY NOTIFY poseChanged)

public:
    explicit PetBoxItem(QQuickItem *parent = nullptr);

    // Leans are drawn in steps of this many degrees: under a fifth of a
    // pixel at the top of the figure.
    static constexpr qreal leanStep = PetPose::drawnLeanStep;

    double characterScale() const { return m_characterScale; }
    void setCharacterScale(double value);
    double lean() const { return m_lean; }
    void setLean(double value);
    double shiftX() const { return m_shift.x(); }
    void setShiftX(double value);
    double shiftY() const { return m_shift.y(); }
    void setShiftY(double value);

Q_SIGNALS:
    void poseChanged();

protected:
    qreal devicePixelRatio() const;
    // The scene position of the box's top-left corner, in device pixels.
    QPointF deviceOrigin() const;
    QPoint shiftPixels() const;
    int leanSteps() const;
    // The scale or the pixel ratio changed: cached images no longer fit.
    virtual void dropImages() = 0;
    // Lays the item out and updates its node in the next frame. The node is
    // marked here, not from updatePolish(): the software render loop takes an
    // update() made while it polishes as a request for one more, empty frame.
    void relayout();

    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void setShift(QPointF shift);

    double m_characterScale = 1;
    double m_lean = 0;
    QPointF m_shift;
};

} // namespace quorril
