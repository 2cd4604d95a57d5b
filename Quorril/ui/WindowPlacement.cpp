/*
 * Centres a window on its screen's available area, and pins a window's size by setting equal
 * minimum, maximum and current sizes.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace quorril::WindowPlacement {

void centreOnScreen(QWindow &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // Without any screen, the window stays where it is.
    if (!screen)
        return;
    window.setPosition(screen->availableGeometry().center() - QPoint(window.width() / 2, window.height() / 2));
}

void fixSize(QWindow &window, const QSize &size)
{
    window.setMinimumSize(size);
    window.setMaximumSize(size);
    window.resize(size);
}

} // namespace quorril::WindowPlacement
