/*
 * Declares the logging category for the pet code, named "hushwend.pet".
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcPet, "hushwend.pet")
} // namespace quorril
