/*
 * Defines the audio code's logging category lcAudio, named hushwend.audio.
 */
#pragma once

#include "foundation/FoundationLog.h"

namespace quorril {
HUSHWEND_LOGGING_CATEGORY(lcAudio, "hushwend.audio")
} // namespace quorril
