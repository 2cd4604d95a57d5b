#pragma once

#include "pet/PetViewEnvironment.h"

#include <functional>
#include <optional>

namespace quorril {

// Installs the program's pet view environment: the pet's own objects with the
// account, the update manager, the conversation activity and the image preview.
void installStandardPetViewEnvironment();

// What the pet's menu asks of the program shell: quitting through its one
// termination request, and the tray's entries where no tray shows them.
// Set by the program while it exists; empty hooks fall back to the pet's own.
struct PetShellHooks {
    std::function<void()> quit;
    std::function<std::optional<PetViewEnvironment::TrayEntries>()> trayEntries;
};
void setPetShellHooks(PetShellHooks hooks);

// The environment installStandardPetViewEnvironment() installs.
PetViewEnvironment standardPetViewEnvironment();

} // namespace quorril
