#pragma once

#include <QPoint>

class QMenu;

namespace quorril {

class PetViewModel;

// The pet's management menu (size, position lock, character, language,
// launch at login, sign out, quit), built from the current state each time
// it opens. A real menu window, so it takes clicks wherever it lies. Where no
// tray shows the tray menu, it carries that menu's entries too. Exclusive
// choices show radio marks, switches check marks.
namespace PetContextMenu {
// A new menu; the caller owns it.
QMenu *build(PetViewModel &pet);
void popup(PetViewModel &pet, QPoint globalPosition);
} // namespace PetContextMenu

} // namespace quorril
