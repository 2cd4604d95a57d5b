/*
 * Declares the lcUi logging category, named "hushwend.ui", for UI code.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcUi, "hushwend.ui")
} // namespace quorril
