/*
 * Keeps the pet's size factor and position lock in memory and persists them under keys that append
 * the selected device identity. Selecting an identity loads both values, or resets them to 1.0 and
 * unlocked when there is none. Setters always update memory and signal, but write to Preferences
 * only while an identity is selected. QML receives the same shared instance as its singleton.
 */
#include "PetAppearancePreferences.h"

#include "foundation/Preferences.h"

#include <cmath>

namespace quorril {

namespace {
constexpr const char *scaleKey = "quorril.characterScale";
constexpr const char *lockedKey = "quorril.positionLocked";
} // namespace

PetAppearancePreferences::PetAppearancePreferences(Preferences &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

PetAppearancePreferences &PetAppearancePreferences::shared()
{
    // Allocated once and never deleted, so it lasts for the whole process.
    static auto *instance = new PetAppearancePreferences(Preferences::standard());
    return *instance;
}

PetAppearancePreferences *PetAppearancePreferences::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership stops the QML engine from deleting the shared instance.
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

std::optional<QString> PetAppearancePreferences::normalizedIMEI(const std::optional<QString> &imei)
{
    if (!imei)
        return std::nullopt;
    const QString trimmed = imei->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QString PetAppearancePreferences::key(const char *base) const
{
    // Dereferences the identity, so it is called only when one is selected. Example: id 123 gives
    // "quorril.characterScale.imei.123".
    return QLatin1String(base) + QLatin1String(".imei.") + *m_deviceIMEI;
}

void PetAppearancePreferences::selectDeviceIMEI(const std::optional<QString> &imei)
{
    const std::optional<QString> normalized = normalizedIMEI(imei);
    // The same normalized identity reloads nothing and emits nothing.
    if (normalized == m_deviceIMEI)
        return;
    m_deviceIMEI = normalized;
    if (m_deviceIMEI) {
        const double stored = m_defaults.number(key(scaleKey), 0);
        // A stored 0 (the default for a missing key) or a non-finite value falls back to 1.0.
        m_characterScale = (stored == 0 || !std::isfinite(stored)) ? 1.0 : stored;
        m_isPositionLocked = m_defaults.boolean(key(lockedKey), false);
    } else {
        m_characterScale = 1.0;
        m_isPositionLocked = false;
    }
    Q_EMIT characterScaleChanged();
    Q_EMIT isPositionLockedChanged();
}

void PetAppearancePreferences::setCharacterScale(double scale)
{
    m_characterScale = scale;
    Q_EMIT characterScaleChanged();
    // With no identity selected, the value changes only for this session.
    if (m_deviceIMEI)
        m_defaults.setDouble(key(scaleKey), scale);
}

void PetAppearancePreferences::setPositionLocked(bool locked)
{
    m_isPositionLocked = locked;
    Q_EMIT isPositionLockedChanged();
    if (m_deviceIMEI)
        m_defaults.setBool(key(lockedKey), locked);
}

} // namespace quorril
