#pragma once

#include "l10n/L10nKey.h"

#include <QString>
#include <optional>

namespace quorril {

// What a quick-action button above the composer does.
struct PetConversationQuickActionBehavior {
    enum class Kind {
        sendPrompt, // send promptKey's text in the current language as the user's question
        openDailyFortune, // post quorril.requestDailyFortune
        openFortuneTelling, // post quorril.requestFortuneTelling
    };

    Kind kind = Kind::openDailyFortune;
    std::optional<L10nKey> promptKey; // only for sendPrompt

    static PetConversationQuickActionBehavior sendPrompt(L10nKey prompt) { return {Kind::sendPrompt, prompt}; }
    static PetConversationQuickActionBehavior openDailyFortune() { return {Kind::openDailyFortune, std::nullopt}; }
    static PetConversationQuickActionBehavior openFortuneTelling() { return {Kind::openFortuneTelling, std::nullopt}; }

    friend bool operator==(const PetConversationQuickActionBehavior &, const PetConversationQuickActionBehavior &)
        = default;
};

struct PetConversationQuickAction {
    QString id;
    L10nKey titleKey;
    PetConversationQuickActionBehavior behavior;
    QString systemImage;

    friend bool operator==(const PetConversationQuickAction &, const PetConversationQuickAction &) = default;
};

} // namespace quorril
