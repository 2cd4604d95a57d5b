#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace quorril {

// A snapshot of one screen in Qt's desktop coordinates (y down, logical
// pixels). Held by value so that nothing dangles when the screen goes away.
struct ScreenInfo {
    QString identifier;
    QRectF frame;
    QRectF visibleFrame;

    friend bool operator==(const ScreenInfo &, const ScreenInfo &) = default;
};

using ScreenInfoList = QList<ScreenInfo>;

} // namespace quorril
