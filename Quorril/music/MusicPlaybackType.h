#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quorril {

enum class L10nKey;

// What the music window plays. Raw values equal the case names.
enum class MusicPlaybackType { healing, singingBowl, sutraRecitation };

namespace MusicPlaybackTypes {

QString rawValue(MusicPlaybackType type);
std::optional<MusicPlaybackType> fromRawValue(const QString &rawValue);
// The types that may be restored from a stored choice: healing music only.
QList<MusicPlaybackType> allCases();
// What the music service is asked for; none for sutra recitation, which
// comes from the catalogue.
std::optional<qint64> audioQueryType(MusicPlaybackType type);
L10nKey titleKey(MusicPlaybackType type);

} // namespace MusicPlaybackTypes
} // namespace quorril
