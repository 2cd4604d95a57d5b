/*
 * Maps the two characters to and from their stored string values and to their plug-ins.
 * fromRawValue is strict and returns nothing for unknown text, while selected() falls back to
 * corwinThale. On its first call, plugin() constructs both plug-ins as function-local statics, and
 * every later call returns the same two objects.
 */
#include "PetCharacter.h"

#include "AldricVennPlugin.h"
#include "CorwinThalePlugin.h"
#include "foundation/Preferences.h"

#include <QHashFunctions>

namespace quorril {

const std::array<PetCharacter, 2> PetCharacter::allCases {PetCharacter::corwinThale, PetCharacter::aldricVenn};

QString PetCharacter::rawValue() const
{
    // Any value other than aldricVenn yields "corwinThale", the default case.
    return m_value == aldricVenn ? QStringLiteral("aldricVenn") : QStringLiteral("corwinThale");
}

std::optional<PetCharacter> PetCharacter::fromRawValue(const QString &rawValue)
{
    if (rawValue == QLatin1String("corwinThale"))
        return PetCharacter(corwinThale);
    if (rawValue == QLatin1String("aldricVenn"))
        return PetCharacter(aldricVenn);
    return std::nullopt;
}

PetCharacter PetCharacter::selected()
{
    return selected(Preferences::standard());
}

PetCharacter PetCharacter::selected(const Preferences &preferences)
{
    const auto stored = preferences.stringValue(QString::fromLatin1(preferenceKey));
    return stored && *stored == QLatin1String("aldricVenn") ? aldricVenn : corwinThale;
}

const PetCharacterPlugin &PetCharacter::plugin() const
{
    static const AldricVennPlugin aldric;
    static const CorwinThalePlugin corwin;
    if (m_value == aldricVenn)
        return aldric;
    return corwin;
}

size_t qHash(PetCharacter character, size_t seed) noexcept
{
    // Hashes the underlying enum integer, so equal characters hash equally as QHash or QSet keys.
    return ::qHash(int(PetCharacter::Value(character)), seed);
}

} // namespace quorril
