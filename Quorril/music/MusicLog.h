/*
 * Gives music code its logging category, lcMusic, through the shared foundation macro.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcMusic, "hushwend.music")
} // namespace quorril
