#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
// One category for the platform layer's libraries (x11, audio, autostart, ondemand).
HUSHWEND_LOGGING_CATEGORY(lcPlatform, "hushwend.platform")
} // namespace quorril
