#pragma once

#include <QPoint>

namespace quorril {

class PetViewModel;

// The pet's management menu (size, position lock, character, language,
// launch at login, sign out, quit), built from the current state each time
// it opens. A real menu window, so it takes clicks wherever it lies.
namespace PetContextMenu {
void popup(PetViewModel &pet, QPoint globalPosition);
}

} // namespace quorril
