#pragma once

#include <QIcon>

namespace quorril {

// The tray's leaf, filled and outlined so that it reads on dark and light
// panels, tilted by -18 degrees.
QIcon trayIconImage();

} // namespace quorril
