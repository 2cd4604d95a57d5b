#pragma once

#include "l10n/L10nKey.h"

#include <QString>

namespace quorril {

// A suggested opening question, shown and sent unchanged.
struct PetConversationStarter {
    QString id;
    L10nKey promptKey;

    friend bool operator==(const PetConversationStarter &, const PetConversationStarter &) = default;
};

} // namespace quorril
