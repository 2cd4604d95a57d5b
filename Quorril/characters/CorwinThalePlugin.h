/*
 * Declares the corwinThale character's plug-in: stored constant data plus its own hover and card
 * action lists.
 */
#pragma once

#include "StoredPetCharacterPlugin.h"

namespace quorril {

class CorwinThalePlugin final : public StoredPetCharacterPlugin {
public:
    CorwinThalePlugin();

    QList<PetPluginAction> hoverActions() const override;
    QList<PetPluginAction> cardActions() const override;
};

} // namespace quorril
