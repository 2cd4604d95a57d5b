#pragma once

#include "l10n/L10nKey.h"

namespace quorril {

// A character's own texts.
struct PetCharacterCopyProfile {
    L10nKey nameKey;
    L10nKey glyphKey; // the short text in the circle that stands for the character
    L10nKey conversationTitleKey;
    L10nKey conversationPromptKey;
    L10nKey cardTitleKey;
    L10nKey cardPromptKey;
    L10nKey initialGreetingKey;
    L10nKey thinkingKey;
};

} // namespace quorril
