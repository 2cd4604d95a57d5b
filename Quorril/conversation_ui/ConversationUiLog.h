/*
 * Declares the conversation UI's logging category, hushwend.conversation_ui.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcConversationUi, "hushwend.conversation_ui")
} // namespace quorril
