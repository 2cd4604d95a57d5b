/*
 * Declares lcApp, the logging category for the app layer's messages.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcApp, "hushwend.app")
} // namespace quorril
