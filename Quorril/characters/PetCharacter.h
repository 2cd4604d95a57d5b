#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quorril {

class Preferences;
class PetCharacterPlugin;

// The two sage characters. Raw values equal the case names.
class PetCharacter {
public:
    enum Value { corwinThale, aldricVenn };

    static constexpr auto preferenceKey = "quorril.selectedCharacter";
    static const std::array<PetCharacter, 2> allCases;

    constexpr PetCharacter(Value value = corwinThale)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    QString rawValue() const;
    static std::optional<PetCharacter> fromRawValue(const QString &rawValue);

    // The stored selection, read leniently: exactly "aldricVenn" selects that
    // character; anything else, or nothing, selects corwinThale.
    static PetCharacter selected();
    static PetCharacter selected(const Preferences &preferences);

    // The character's plug-in: constant data, shared by every caller.
    const PetCharacterPlugin &plugin() const;

private:
    Value m_value;
};

size_t qHash(PetCharacter character, size_t seed = 0) noexcept;

} // namespace quorril
