/*
 * Declares the delegate-facing adapter for the pet window. Its header needs only a forward
 * declaration of the controller, because it holds the controller through a unique_ptr and defines
 * its destructor out of line.
 */
#pragma once

#include "app/kit/AppFeatureControllers.h"

#include <memory>

namespace quorril {

class PetWindowController;

// The pet window controller as the delegate sees it.
class PetWindowControllerAdapter final : public PetWindowControlling {
public:
    PetWindowControllerAdapter();
    // Defined in the .cpp, where PetWindowController is complete.
    ~PetWindowControllerAdapter() override;

    void show() override;
    void hide() override;
    void selectDeviceIMEI(const std::optional<QString> &imei) override;
    void savePosition() override;
    void moveToDefaultPosition() override;
    std::optional<QRectF> petFrame() const override;
    const QWindow *panel() const override;

private:
    std::unique_ptr<PetWindowController> m_controller;
};

} // namespace quorril
