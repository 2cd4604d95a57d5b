#pragma once

#include <QRectF>
#include <QString>
#include <optional>

class QWindow;

namespace quorril {

class PetWindowControlling {
public:
    virtual ~PetWindowControlling() = default;
    virtual void show() = 0;
    // Saves the position, then hides the pet and its edge indicator.
    virtual void hide() = 0;
    virtual void selectDeviceIMEI(const std::optional<QString> &imei) = 0;
    virtual void savePosition() = 0;
    virtual void moveToDefaultPosition() = 0;
    virtual std::optional<QRectF> petFrame() const = 0;
    // The character lies outside every screen (a docked pet counts as on its screen).
    virtual bool isPetOffEveryScreen() const = 0;
    // The pet panel, the one window that closing all windows leaves open.
    virtual const QWindow *panel() const = 0;
};

} // namespace quorril
