/*
 * Makes lcUpdate, the logging category the update code writes to, available.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcUpdate, "hushwend.update")
} // namespace quorril
