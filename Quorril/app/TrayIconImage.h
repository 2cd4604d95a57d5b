#pragma once

#include <QIcon>

namespace quorril {

// The tray's leaf, drawn in one colour and tilted by -18 degrees.
QIcon trayIconImage();

} // namespace quorril
