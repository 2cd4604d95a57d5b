#pragma once

#include "l10n/AppLanguage.h"
#include "service/ContentRecords.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

namespace quorril {

class Preferences;

// The names of a recitation track in each language.
namespace BuddhaSutraAudioNames {
// The trimmed Chinese category; in English the trimmed English category when
// it is not blank, else the Chinese one.
QString categoryName(const BuddhaSutraAudio &audio, AppLanguage language);
// From the address's file name: "012_Heart_Sutra.mp3" gives "Heart_Sutra";
// the stored category when nothing but numbers remains or the address does
// not parse.
QString displayName(const BuddhaSutraAudio &audio);
// The track's own name in the language when it has one, else displayName().
QString displayName(const BuddhaSutraAudio &audio, AppLanguage language);
} // namespace BuddhaSutraAudioNames

// Pure functions over a catalogue of recitation tracks.
namespace BuddhaSutraPlaylist {
// The distinct non-empty category names in the language, sorted as a file
// manager sorts names (case ignored, runs of digits by value) under `locale`.
// Under the C locale, which cannot compare numbers, the language's own locale
// stands in.
QStringList categories(const QList<BuddhaSutraAudio> &audios, AppLanguage language, const QLocale &locale = QLocale());
// The whole catalogue without a category, else the tracks of that category, in catalogue order.
QList<BuddhaSutraAudio> audios(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &category,
                               AppLanguage language);
// The track with the id, else the first.
std::optional<BuddhaSutraAudio> current(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &id);
// The track after (before) the one with the id, wrapping round; the first when no track has the id.
std::optional<BuddhaSutraAudio> next(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &id);
std::optional<BuddhaSutraAudio> previous(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &id);
} // namespace BuddhaSutraPlaylist

// The catalogue and the last started track, kept per device identity in the
// preferences. Without an identity nothing is read or written.
namespace BuddhaSutraAudioCache {
inline constexpr char catalogKey[] = "quorril.musicPlayer.buddhaSutraAudioCatalog";
inline constexpr char currentAudioIDKey[] = "quorril.musicPlayer.buddhaSutraCurrentAudioID";

QList<BuddhaSutraAudio> loadCatalog(const std::optional<QString> &deviceIMEI, const Preferences &defaults);
void saveCatalog(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &deviceIMEI,
                 Preferences &defaults);
std::optional<QString> currentAudioID(const std::optional<QString> &deviceIMEI, const Preferences &defaults);
void saveCurrentAudioID(const QString &id, const std::optional<QString> &deviceIMEI, Preferences &defaults);
// "<key>.imei.<trimmed identity>", none without an identity.
std::optional<QString> scopedKey(const QString &key, const std::optional<QString> &deviceIMEI);
} // namespace BuddhaSutraAudioCache

} // namespace quorril
