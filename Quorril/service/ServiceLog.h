/*
 * Declares lcService, the logging category that the service code writes to.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcService, "hushwend.service")
} // namespace quorril
