#pragma once

class QSize;
class QWindow;

namespace quorril::WindowPlacement {

// Moves the window to the centre of its screen's available area (the primary
// screen's while it has none yet), at its present size.
void centreOnScreen(QWindow &window);

// Gives the window `size` and keeps the user from resizing it.
void fixSize(QWindow &window, const QSize &size);

} // namespace quorril::WindowPlacement
