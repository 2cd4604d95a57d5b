/*
 * Defines the guidance sheet's text keys and its ordered list of steps. Steps compare by value
 * through the defaulted equality, over the id and both keys.
 */
#pragma once

#include "l10n/L10nKey.h"

#include <QList>
#include <QString>

namespace quorril {

struct PetConversationGuidanceStep {
    QString id;
    L10nKey titleKey;
    L10nKey tipKey; // the step's explanation

    friend bool operator==(const PetConversationGuidanceStep &, const PetConversationGuidanceStep &) = default;
};

// The conversation's guidance sheet.
struct PetConversationGuidance {
    L10nKey titleKey;
    L10nKey introKey;
    L10nKey principleTitleKey;
    L10nKey principleBodyKey;
    L10nKey processTitleKey;
    L10nKey processSubtitleKey;
    QList<PetConversationGuidanceStep> steps;
};

} // namespace quorril
