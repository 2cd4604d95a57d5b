#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
// One category for the platform layer's three libraries (x11, audio, autostart).
HUSHWEND_LOGGING_CATEGORY(lcPlatform, "hushwend.platform")
} // namespace quorril
