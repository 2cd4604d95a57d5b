/*
 * Declares the logging category that the meditation code logs under.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcMeditation, "hushwend.meditation")
} // namespace quorril
