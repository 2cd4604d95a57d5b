/*
 * Reports the door colours of whichever character is currently selected, looking them up on each
 * read instead of storing them. Any change to the stored character preference emits changed(), so
 * bound QML reads all four colours again.
 */
#include "PetEdgeDockPalette.h"

#include "characters/PetCharacterPlugin.h"
#include "foundation/Preferences.h"

namespace quorril {

namespace {
const PetEdgeDockAppearance &appearance()
{
    return PetCharacter::selected().plugin().edgeDockAppearance();
}
} // namespace

PetEdgeDockPalette::PetEdgeDockPalette(QObject *parent)
    : QObject(parent)
{
    connect(&Preferences::standard(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String(PetCharacter::preferenceKey))
            Q_EMIT changed();
    });
}

QColor PetEdgeDockPalette::opening() const { return appearance().opening.color(); }
QColor PetEdgeDockPalette::woodLight() const { return appearance().woodLight.color(); }
QColor PetEdgeDockPalette::woodMid() const { return appearance().woodMid.color(); }
QColor PetEdgeDockPalette::woodDark() const { return appearance().woodDark.color(); }

} // namespace quorril
