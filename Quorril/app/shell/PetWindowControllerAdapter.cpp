/*
 * Forwards every PetWindowControlling call unchanged to a PetWindowController that the constructor
 * creates and the adapter owns. The destructor is defaulted here, where the controller's header is
 * included, so that the unique_ptr deletes a complete type.
 */
#include "PetWindowControllerAdapter.h"

#include "pet/PetPanel.h"
#include "pet/PetWindowController.h"

namespace quorril {

PetWindowControllerAdapter::PetWindowControllerAdapter()
    : m_controller(std::make_unique<PetWindowController>())
{
}

PetWindowControllerAdapter::~PetWindowControllerAdapter() = default;

void PetWindowControllerAdapter::show() { m_controller->show(); }
void PetWindowControllerAdapter::hide() { m_controller->hide(); }
void PetWindowControllerAdapter::selectDeviceIMEI(const std::optional<QString> &imei) { m_controller->selectDeviceIMEI(imei); }
void PetWindowControllerAdapter::savePosition() { m_controller->savePosition(); }
void PetWindowControllerAdapter::moveToDefaultPosition() { m_controller->moveToDefaultPosition(); }
std::optional<QRectF> PetWindowControllerAdapter::petFrame() const { return m_controller->petFrame(); }
const QWindow *PetWindowControllerAdapter::panel() const { return m_controller->panel(); }

} // namespace quorril
