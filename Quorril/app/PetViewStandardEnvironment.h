#pragma once

namespace quorril {

// Installs the program's pet view environment: the pet's own objects with the
// account, the update manager, the conversation activity and the image preview.
void installStandardPetViewEnvironment();

} // namespace quorril
