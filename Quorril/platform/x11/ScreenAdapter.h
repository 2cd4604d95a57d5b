#pragma once

#include "ScreenList.h"

#include <QPointF>

class QScreen;

namespace quorril {

// The platform's screens as ScreenInfo values, plus the one place where
// frames in bottom-left-origin (y up) desktop coordinates are turned into
// Qt's top-left-origin geometry and back. Follows screens being added and
// removed and never hands out QScreen pointers.
class ScreenAdapter final : public ScreenList {
    Q_OBJECT
public:
    explicit ScreenAdapter(QObject *parent = nullptr);

    ScreenInfoList screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;

    static ScreenInfo info(const QScreen *screen);

    // y-up <-> y-down, mirrored about the given desktop height (the height of
    // the primary screen's full frame in the y-up convention).
    static QRectF fromBottomLeftOrigin(const QRectF &frame, qreal desktopHeight);
    static QRectF toBottomLeftOrigin(const QRectF &frame, qreal desktopHeight);
    static QPointF fromBottomLeftOrigin(const QPointF &point, qreal desktopHeight);

private:
    void watch(QScreen *screen);
};

} // namespace quorril
