#pragma once

#include <QObject>
#include <QQmlEngine>
#include <optional>

namespace quorril {

class Preferences;

// The pet's size factor and position lock, stored per device identity under
// "quorril.characterScale.imei.<id>" and "quorril.positionLocked.imei.<id>".
class PetAppearancePreferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double characterScale READ characterScale NOTIFY characterScaleChanged)
    Q_PROPERTY(bool isPositionLocked READ isPositionLocked NOTIFY isPositionLockedChanged)

public:
    explicit PetAppearancePreferences(Preferences &defaults, QObject *parent = nullptr);

    static PetAppearancePreferences &shared();
    static PetAppearancePreferences *create(QQmlEngine *, QJSEngine *);

    double characterScale() const { return m_characterScale; }
    bool isPositionLocked() const { return m_isPositionLocked; }
    std::optional<QString> deviceIMEI() const { return m_deviceIMEI; }

    // Trims; empty counts as none. The same identity again reloads nothing.
    void selectDeviceIMEI(const std::optional<QString> &imei);
    Q_INVOKABLE void setCharacterScale(double scale);
    Q_INVOKABLE void setPositionLocked(bool locked);

    static std::optional<QString> normalizedIMEI(const std::optional<QString> &imei);

Q_SIGNALS:
    // Emitted on every assignment, also when the value did not change.
    void characterScaleChanged();
    void isPositionLockedChanged();

private:
    QString key(const char *base) const;

    Preferences &m_defaults;
    double m_characterScale = 1.0;
    bool m_isPositionLocked = false;
    std::optional<QString> m_deviceIMEI;
};

} // namespace quorril
