/*
 * Interface for the music panel: showing it for a character, ordering it out, stopping playback
 * and scoping its store to a device identity.
 */
#pragma once

#include "characters/PetCharacter.h"

#include <QString>
#include <optional>

namespace quorril {

class MusicPlayerWindowControlling {
public:
    virtual ~MusicPlayerWindowControlling() = default;
    virtual void show(PetCharacter character) = 0;
    // The store's stop() and selectDeviceIMEI(_:).
    virtual void stop() = 0;
    virtual void selectDeviceIMEI(const std::optional<QString> &imei) = 0;
    virtual void orderOut() = 0;
};

} // namespace quorril
