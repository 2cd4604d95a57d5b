#pragma once

#include "l10n/L10nKey.h"

#include <QString>
#include <functional>

namespace quorril {

// The callbacks through which a plug-in performs a pet action. The pet view
// builds one per call; all run on the main thread. A callback left empty is
// simply not called.
struct PetPluginActionContext {
    std::function<void()> openConversation;
    std::function<void()> openMeditation;
    std::function<void()> openDailyFortune;
    std::function<void()> openMusicPlayer;
    std::function<void()> openDailyAlmanacReminder;
    std::function<void()> openAppUpdate;
    std::function<void()> presentInteractionCard;
    // A system symbol name and the message to show under the character.
    std::function<void(const QString &systemImage, L10nKey message)> showMessage;
};

} // namespace quorril
