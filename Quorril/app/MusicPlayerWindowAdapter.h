/*
 * Holds the music window controller by value and forwards each call either to it or to its store.
 */
#pragma once

#include "MusicPlayerWindowControlling.h"
#include "music/MusicPlayerWindowController.h"

namespace quorril {

// The music panel behind the delegate's music controller.
class MusicPlayerWindowAdapter final : public MusicPlayerWindowControlling {
public:
    MusicPlayerWindowController &controller() { return m_controller; }

    void show(PetCharacter character) override { m_controller.show(character); }
    void stop() override { m_controller.store().stop(); }
    void selectDeviceIMEI(const std::optional<QString> &imei) override { m_controller.store().selectDeviceIMEI(imei); }
    void orderOut() override { m_controller.orderOut(); }

private:
    // Default-constructed with the adapter; no account or store is passed in.
    MusicPlayerWindowController m_controller;
};

} // namespace quorril
