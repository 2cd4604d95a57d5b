#pragma once

class QWindow;

namespace quorril::WindowPlacement {

// Moves the window to the centre of its screen's available area (the primary
// screen's while it has none yet), at its present size.
void centreOnScreen(QWindow &window);

} // namespace quorril::WindowPlacement
