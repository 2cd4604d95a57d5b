/*
 * Declares the reminders logging category, named hushwend.reminders, through the foundation macro.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcReminders, "hushwend.reminders")
} // namespace quorril
