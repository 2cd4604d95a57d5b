#pragma once

#include "l10n/L10nKey.h"

#include <QString>

namespace quorril {

// An action offered on the pet (hover bar or interaction card).
struct PetPluginAction {
    enum class Availability {
        always, // offered whenever its list is shown
        appUpdateAvailable, // offered only while an update is available
    };

    QString id; // "<character raw value>.<action name>"
    L10nKey titleKey;
    QString systemImage;
    bool requiresAuthentication = false;
    bool requiresIdleConversation = false;
    Availability availability = Availability::always;

    friend bool operator==(const PetPluginAction &, const PetPluginAction &) = default;
};

} // namespace quorril
