#pragma once

#include "ui/WorkerPaintedItem.h"

#include <QtQml/qqmlregistration.h>

namespace quorril {

// The panel's faint bronze warmth in the middle, fading out over 280 px.
// Painted once per size. (A Canvas here made every frame of the breathing
// aura redraw its part of the window through Qt's split, pooled fills.)
class MeditationBackdropItem : public quorril::WorkerPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MeditationBackdropItem(QQuickItem *parent = nullptr);

protected:
    void paintContent(QPainter *painter) override;
};

} // namespace quorril
