#pragma once

#include "StoredPetPosition.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>

namespace quorril {

class Preferences;
class ScreenList;

// Turns the pet panel's frame into a screen-independent StoredPetPosition
// under "quorril.windowPosition.v1.imei.<id>" and back. Without a device
// identity nothing is read or written.
class PetPositionStore {
public:
    using ScaleSource = std::function<double()>;

    // `characterScale` defaults to the shared appearance preferences.
    PetPositionStore(Preferences &defaults, const ScreenList &screens, ScaleSource characterScale = {});

    void selectDeviceIMEI(const std::optional<QString> &imei);
    std::optional<QString> deviceIMEI() const { return m_deviceIMEI; }

    void save(const QRectF &windowFrame, std::optional<PetScreenEdge> dockedEdge);
    std::optional<QPointF> restoredOrigin(QSizeF windowSize) const;
    std::optional<StoredPetPosition> restoredPosition() const;
    QPointF defaultOrigin(QSizeF windowSize, qreal padding) const;

    static constexpr const char *storageKeyBase = "quorril.windowPosition.v1";

private:
    std::optional<QString> storageKey() const;

    Preferences &m_defaults;
    const ScreenList &m_screens;
    ScaleSource m_characterScale;
    std::optional<QString> m_deviceIMEI;
};

} // namespace quorril
