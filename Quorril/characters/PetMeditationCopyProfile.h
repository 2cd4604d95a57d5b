#pragma once

#include "l10n/L10nKey.h"

namespace quorril {

// The meditation window's texts and the commands that start a meditation.
struct PetMeditationCopyProfile {
    bool showsCharacterIdentity = false;
    L10nKey windowTitleKey;
    L10nKey subtitleKey;
    L10nKey topicLabelKey;
    L10nKey noTopicKey;
    L10nKey startKey;
    L10nKey preparingKey;
    L10nKey pauseKey;
    L10nKey resumeKey;
    L10nKey replayKey;
    L10nKey tryAgainKey;
    L10nKey nextKey;
    L10nKey idleHintKey;
    L10nKey bufferingHintKey;
    L10nKey bufferProgressFormatKey; // one "%d": whole seconds buffered
    L10nKey playingHintKey;
    L10nKey pausedHintKey;
    L10nKey completedHintKey;
    L10nKey characterUnavailableKey;
    L10nKey connectionErrorKey;
    L10nKey audioTooShortKey;
    L10nKey playbackFailedKey;
    L10nKey requestCommandKey; // sent to start a meditation without a theme
    L10nKey themedRequestCommandFormatKey; // one "%@": the theme's name
};

} // namespace quorril
