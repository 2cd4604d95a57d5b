/*
 * Converts image states to and from their text form. conversationImageState checks each of the
 * three states against rawValue, so both directions share one spelling, and text that matches no
 * state gives none.
 */
#include "ConversationMessage.h"

namespace quorril {

QString rawValue(ConversationImageState state)
{
    switch (state) {
    case ConversationImageState::generating:
        return QStringLiteral("generating");
    case ConversationImageState::ready:
        return QStringLiteral("ready");
    case ConversationImageState::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<ConversationImageState> conversationImageState(const QString &raw)
{
    // Matching is exact and case-sensitive, so "Ready" gives none.
    for (auto state : {ConversationImageState::generating, ConversationImageState::ready, ConversationImageState::failed})
        if (rawValue(state) == raw)
            return state;
    return std::nullopt;
}

} // namespace quorril
