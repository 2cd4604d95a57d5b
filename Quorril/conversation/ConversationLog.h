/*
 * Declares the conversation's logging category, used by its media folder code.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcConversation, "hushwend.conversation")
} // namespace quorril
