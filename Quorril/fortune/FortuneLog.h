/*
 * Declares the fortune subsystem's log category, "hushwend.fortune".
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcFortune, "hushwend.fortune")
} // namespace quorril
