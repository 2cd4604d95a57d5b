/*
 * Maps each playback type to its stored string, its music-service query number and its title key,
 * and maps a stored string back to a type.
 */
#include "MusicPlaybackType.h"

#include "l10n/L10nKey.h"

namespace quorril::MusicPlaybackTypes {

QString rawValue(MusicPlaybackType type)
{
    switch (type) {
    case MusicPlaybackType::healing: return QStringLiteral("healing");
    case MusicPlaybackType::singingBowl: return QStringLiteral("singingBowl");
    case MusicPlaybackType::sutraRecitation: return QStringLiteral("sutraRecitation");
    }
    // Reached only for a value outside the three enumerators; gives an empty string.
    return {};
}

std::optional<MusicPlaybackType> fromRawValue(const QString &rawValue)
{
    // Compares against each type's raw value, so an unknown or differently cased string yields
    // none.
    for (MusicPlaybackType type :
         {MusicPlaybackType::healing, MusicPlaybackType::singingBowl, MusicPlaybackType::sutraRecitation}) {
        if (MusicPlaybackTypes::rawValue(type) == rawValue)
            return type;
    }
    return std::nullopt;
}

QList<MusicPlaybackType> allCases()
{
    // Only healing is listed, so a stored singing-bowl or recitation choice is not restored unless
    // the store is given its own list.
    return {MusicPlaybackType::healing};
}

std::optional<qint64> audioQueryType(MusicPlaybackType type)
{
    switch (type) {
    case MusicPlaybackType::healing: return 0;
    case MusicPlaybackType::singingBowl: return 1;
    case MusicPlaybackType::sutraRecitation: return std::nullopt;
    }
    return std::nullopt;
}

L10nKey titleKey(MusicPlaybackType type)
{
    switch (type) {
    case MusicPlaybackType::healing: return L10nKey::musicTypeHealing;
    case MusicPlaybackType::singingBowl: return L10nKey::musicTypeSingingBowl;
    case MusicPlaybackType::sutraRecitation: return L10nKey::musicTypeSutraRecitation;
    }
    return L10nKey::musicTypeHealing;
}

} // namespace quorril::MusicPlaybackTypes
