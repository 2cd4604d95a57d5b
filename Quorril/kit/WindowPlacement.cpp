/*
 * Centres a window on the available area of its screen, or of the primary screen when it has none.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace quorril::WindowPlacement {

void centreOnScreen(QWindow &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    // With neither screen available, the window keeps its position.
    if (!screen)
        return;
    window.setPosition(screen->availableGeometry().center() - QPoint(window.width() / 2, window.height() / 2));
}

} // namespace quorril::WindowPlacement
