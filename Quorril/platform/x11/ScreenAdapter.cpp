/*
 * Presents Qt's screens as ScreenInfo snapshots and folds Qt's screen notifications into the
 * single screensChanged signal. The constructor watches each screen present and each one added
 * later for geometry and available-geometry changes, while a removal or a new primary screen also
 * emits it. screens() and mainScreen() build fresh snapshots on each call, so listeners re-query
 * after the signal. The static helpers mirror rectangles and points about a desktop height.
 */
#include "ScreenAdapter.h"

#include <QGuiApplication>
#include <QScreen>

namespace quorril {

ScreenAdapter::ScreenAdapter(QObject *parent)
    : ScreenList(parent)
{
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watch(screen);
        Q_EMIT screensChanged();
    });
    // Emitted after the screen has left QGuiApplication::screens().
    connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenList::screensChanged, Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &ScreenList::screensChanged);
}

void ScreenAdapter::watch(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenList::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &ScreenList::screensChanged);
}

ScreenInfo ScreenAdapter::info(const QScreen *screen)
{
    QString identifier = screen->name();
    if (identifier.isEmpty())
        identifier = screen->model();
    return {identifier, QRectF(screen->geometry()), QRectF(screen->availableGeometry())};
}

ScreenInfoList ScreenAdapter::screens() const
{
    ScreenInfoList result;
    for (const QScreen *screen : QGuiApplication::screens())
        result.append(info(screen));
    return result;
}

std::optional<ScreenInfo> ScreenAdapter::mainScreen() const
{
    // Falls back to the first screen, or none, when Qt reports no primary screen.
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        return info(primary);
    return ScreenList::mainScreen();
}

QRectF ScreenAdapter::fromBottomLeftOrigin(const QRectF &frame, qreal desktopHeight)
{
    // Example: desktop height 1080, frame y 100 and height 200 give y 1080 - 100 - 200 = 780; x
    // and size stay as they are.
    return {frame.x(), desktopHeight - frame.y() - frame.height(), frame.width(), frame.height()};
}

QRectF ScreenAdapter::toBottomLeftOrigin(const QRectF &frame, qreal desktopHeight)
{
    // The mirror is its own inverse.
    return fromBottomLeftOrigin(frame, desktopHeight);
}

QPointF ScreenAdapter::fromBottomLeftOrigin(const QPointF &point, qreal desktopHeight)
{
    return {point.x(), desktopHeight - point.y()};
}

} // namespace quorril
