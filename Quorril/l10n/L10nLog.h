/*
 * Declares the logging category used by the localisation code.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcL10n, "hushwend.l10n")
} // namespace quorril
