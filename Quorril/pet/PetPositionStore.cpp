/*
 * Saves and restores the pet window's position per device identity in the preferences, as JSON. A
 * frame becomes fractions of the placement range on the screen that holds most of it, with Y
 * measured up from the bottom. Restoring maps those fractions back onto the stored screen, or onto
 * the main screen if the stored one is gone. selectDeviceIMEI must set an identity first;
 * otherwise the storage key is empty and nothing is read or written.
 */
#include "PetPositionStore.h"

#include "PetAppearancePreferences.h"
#include "PetWindowGeometry.h"
#include "foundation/Preferences.h"
#include "platform/x11/ScreenList.h"

#include <algorithm>

namespace quorril {

PetPositionStore::PetPositionStore(Preferences &defaults, const ScreenList &screens, ScaleSource characterScale)
    : m_defaults(defaults)
    , m_screens(screens)
    , m_characterScale(characterScale ? std::move(characterScale)
                                      : ScaleSource([] { return PetAppearancePreferences::shared().characterScale(); }))
{
}

void PetPositionStore::selectDeviceIMEI(const std::optional<QString> &imei)
{
    m_deviceIMEI = PetAppearancePreferences::normalizedIMEI(imei);
}

std::optional<QString> PetPositionStore::storageKey() const
{
    if (!m_deviceIMEI)
        return std::nullopt;
    // For example, the key takes the form "quorril.windowPosition.v1.imei.<id>", using the
    // normalised identity.
    return QLatin1String(storageKeyBase) + QLatin1String(".imei.") + *m_deviceIMEI;
}

void PetPositionStore::save(const QRectF &windowFrame, std::optional<PetScreenEdge> dockedEdge)
{
    const auto screen = PetWindowGeometry::screenContainingMostOf(m_screens.screens(), windowFrame);
    // A frame that lies on no screen is not saved.
    if (!screen)
        return;
    const auto range = PetWindowGeometry::placementRange(screen->visibleFrame, windowFrame.size(), m_characterScale());
    // A span of at least 1 avoids division by zero when the window fills the range.
    const qreal rangeX = std::max(range.xMax - range.xMin, 1.0);
    const qreal rangeY = std::max(range.yMax - range.yMin, 1.0);
    StoredPetPosition position;
    position.screenIdentifier = screen->identifier;
    // For example, a range of 100..500 with the frame at x 300 stores 0.5.
    position.relativeX = std::clamp((windowFrame.x() - range.xMin) / rangeX, 0.0, 1.0);
    // Measured from the bottom end, as stored files have it.
    position.relativeY = std::clamp((range.yMax - windowFrame.y()) / rangeY, 0.0, 1.0);
    position.dockedEdge = dockedEdge;
    if (const auto key = storageKey())
        m_defaults.setData(*key, position.toJson());
}

std::optional<StoredPetPosition> PetPositionStore::restoredPosition() const
{
    const auto key = storageKey();
    if (!key)
        return std::nullopt;
    const auto data = m_defaults.dataValue(*key);
    if (!data)
        return std::nullopt;
    return StoredPetPosition::fromJson(*data);
}

std::optional<QPointF> PetPositionStore::restoredOrigin(QSizeF windowSize) const
{
    const auto position = restoredPosition();
    if (!position)
        return std::nullopt;
    std::optional<ScreenInfo> screen;
    for (const ScreenInfo &candidate : m_screens.screens()) {
        if (candidate.identifier == position->screenIdentifier) {
            screen = candidate;
            break;
        }
    }
    // A stored screen that is no longer present falls back to the main screen.
    if (!screen)
        screen = m_screens.mainScreen();
    if (!screen)
        return std::nullopt;
    const auto range = PetWindowGeometry::placementRange(screen->visibleFrame, windowSize, m_characterScale());
    // A negative span counts as zero here, so the origin lands on xMin and yMax.
    const qreal x = range.xMin + std::clamp(position->relativeX, 0.0, 1.0) * std::max(range.xMax - range.xMin, 0.0);
    const qreal y = range.yMax - std::clamp(position->relativeY, 0.0, 1.0) * std::max(range.yMax - range.yMin, 0.0);
    return QPointF(x, y);
}

QPointF PetPositionStore::defaultOrigin(QSizeF windowSize, qreal padding) const
{
    return PetWindowGeometry::defaultOrigin(m_screens.mainScreen(), m_screens.screens(), windowSize, padding);
}

} // namespace quorril
