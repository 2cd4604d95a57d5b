/*
 * Helpers over the catalogue of recitation tracks, in three groups. The first names tracks and
 * categories per language. The second makes pure selections over a track list: it lists and
 * filters categories and finds the current, next or previous track by id, wrapping round. The
 * third stores the catalogue and the last track id in the preferences, under keys suffixed with
 * the device identity. Every cache operation goes through scopedKey, so a missing or blank
 * identity makes reads return empty and writes do nothing.
 */
#include "BuddhaSutraPlaylist.h"

#include "foundation/Preferences.h"

#include <QCollator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>

namespace quorril {

namespace BuddhaSutraAudioNames {

QString categoryName(const BuddhaSutraAudio &audio, AppLanguage language)
{
    // Any language other than English uses the base category; English falls back to it when the
    // English category is missing or blank.
    if (language == AppLanguage::english && audio.categoryEnglish) {
        const QString english = audio.categoryEnglish->trimmed();
        if (!english.isEmpty())
            return english;
    }
    return audio.category.trimmed();
}

namespace {
bool isAllNumeric(const QString &piece)
{
    return std::all_of(piece.cbegin(), piece.cend(), [](QChar c) { return c.isNumber(); });
}

// The last path component without its extension, percent-escapes decoded;
// the component as it stands when the escapes do not decode as UTF-8.
QString fileStem(const QUrl &url)
{
    // Taken fully encoded so that the stem's escapes can be decoded here and checked for valid
    // UTF-8.
    const QString encoded = url.fileName(QUrl::FullyEncoded);
    QString stem = encoded;
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    // dot > 0 leaves a leading dot in place: ".mp3" stays ".mp3" instead of becoming empty.
    if (dot > 0)
        stem.truncate(dot);
    const QByteArray raw = QByteArray::fromPercentEncoding(stem.toUtf8());
    const QString decoded = QString::fromUtf8(raw);
    // Invalid UTF-8 does not survive the round trip back to bytes; in that case the whole encoded
    // name, extension included, is decoded instead.
    if (decoded.toUtf8() != raw)
        return QUrl::fromPercentEncoding(encoded.toUtf8());
    return decoded;
}
} // namespace

QString displayName(const BuddhaSutraAudio &audio)
{
    // StrictMode rejects malformed addresses, and those fall back to the category.
    const QUrl url(audio.url, QUrl::StrictMode);
    if (url.isValid() && !audio.url.isEmpty()) {
        QStringList pieces = fileStem(url).split(QLatin1Char('_'), Qt::SkipEmptyParts);
        // Leading all-digit pieces are dropped: "01_02_Heart_Sutra" gives "Heart_Sutra", while
        // "001_002" leaves nothing and falls back. "12a" is kept.
        while (!pieces.isEmpty() && isAllNumeric(pieces.first()))
            pieces.removeFirst();
        const QString name = pieces.join(QLatin1Char('_'));
        if (!name.isEmpty())
            return name;
    }
    // The raw category, untrimmed, unlike categoryName.
    return audio.category;
}

QString displayName(const BuddhaSutraAudio &audio, AppLanguage language)
{
    // Chinese uses chineseName; every other language uses englishName.
    const std::optional<QString> &own = language == AppLanguage::chinese ? audio.chineseName : audio.englishName;
    if (own) {
        const QString trimmed = own->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return displayName(audio);
}

} // namespace BuddhaSutraAudioNames

namespace BuddhaSutraPlaylist {

QStringList categories(const QList<BuddhaSutraAudio> &audios, AppLanguage language, const QLocale &locale)
{
    QStringList names;
    for (const BuddhaSutraAudio &audio : audios) {
        const QString name = BuddhaSutraAudioNames::categoryName(audio, language);
        // Kept in first-seen order, so the stable sort settles collation ties by catalogue order.
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    // Under the C locale the collator uses China Chinese for Chinese and United States English
    // otherwise.
    const bool plain = locale.language() == QLocale::C;
    QCollator collator(plain ? QLocale(language == AppLanguage::chinese ? QLocale::Chinese : QLocale::English,
                                       language == AppLanguage::chinese ? QLocale::China : QLocale::UnitedStates)
                             : locale);
    // Numeric mode puts "Sutra 2" before "Sutra 10"; case is ignored.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

QList<BuddhaSutraAudio> audios(const QList<BuddhaSutraAudio> &all, const std::optional<QString> &category,
                               AppLanguage language)
{
    // No category means the whole list. An empty string is a real category and matches only tracks
    // whose name is blank.
    if (!category)
        return all;
    QList<BuddhaSutraAudio> chosen;
    for (const BuddhaSutraAudio &audio : all) {
        // Compared with the name in the same language, so the category must come from categories()
        // for that language.
        if (BuddhaSutraAudioNames::categoryName(audio, language) == *category)
            chosen.append(audio);
    }
    return chosen;
}

namespace {
qsizetype indexOf(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &id)
{
    if (!id)
        return -1;
    for (qsizetype i = 0; i < audios.size(); ++i) {
        if (audios.at(i).id == *id)
            return i;
    }
    return -1;
}

std::optional<BuddhaSutraAudio> step(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &id,
                                     qsizetype by)
{
    if (audios.isEmpty())
        return std::nullopt;
    const qsizetype index = indexOf(audios, id);
    // An unknown or absent id restarts at the first track, whatever the direction.
    if (index < 0)
        return audios.first();
    const qsizetype n = audios.size();
    // The double modulo keeps negative steps in range: index 0, by -1, n 5 gives (-1 % 5 + 5) % 5
    // = 4, the last track.
    return audios.at(((index + by) % n + n) % n);
}
} // namespace

std::optional<BuddhaSutraAudio> current(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &id)
{
    // A step of 0 returns the track itself when it is found.
    return step(audios, id, 0);
}

std::optional<BuddhaSutraAudio> next(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &id)
{
    return step(audios, id, 1);
}

std::optional<BuddhaSutraAudio> previous(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &id)
{
    return step(audios, id, -1);
}

} // namespace BuddhaSutraPlaylist

namespace BuddhaSutraAudioCache {

std::optional<QString> scopedKey(const QString &key, const std::optional<QString> &deviceIMEI)
{
    // Whitespace-only identities count as absent.
    const QString identity = deviceIMEI.value_or(QString()).trimmed();
    if (identity.isEmpty())
        return std::nullopt;
    // Key "k" with identity " abc " gives "k.imei.abc".
    return key + QStringLiteral(".imei.") + identity;
}

QList<BuddhaSutraAudio> loadCatalog(const std::optional<QString> &deviceIMEI, const Preferences &defaults)
{
    const auto key = scopedKey(QString::fromLatin1(catalogKey), deviceIMEI);
    if (!key)
        return {};
    const std::optional<QByteArray> data = defaults.dataValue(*key);
    if (!data)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    // Malformed JSON or a document that is not an array yields an empty catalogue, never a partial
    // one.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QList<BuddhaSutraAudio> audios;
    for (const QJsonValue &value : document.array()) {
        const auto audio = BuddhaSutraAudio::fromJson(value);
        if (!audio)
            return {}; // one bad entry makes the whole cache unreadable
        audios.append(*audio);
    }
    return audios;
}

void saveCatalog(const QList<BuddhaSutraAudio> &audios, const std::optional<QString> &deviceIMEI,
                 Preferences &defaults)
{
    const auto key = scopedKey(QString::fromLatin1(catalogKey), deviceIMEI);
    if (!key)
        return;
    QJsonArray array;
    for (const BuddhaSutraAudio &audio : audios)
        array.append(audio.toJson());
    // Stored as a compact JSON array of each track's toJson(), the form loadCatalog parses back.
    defaults.setData(*key, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QString> currentAudioID(const std::optional<QString> &deviceIMEI, const Preferences &defaults)
{
    const auto key = scopedKey(QString::fromLatin1(currentAudioIDKey), deviceIMEI);
    if (!key)
        return std::nullopt;
    return defaults.stringValue(*key);
}

void saveCurrentAudioID(const QString &id, const std::optional<QString> &deviceIMEI, Preferences &defaults)
{
    // Nothing is written without an identity.
    if (const auto key = scopedKey(QString::fromLatin1(currentAudioIDKey), deviceIMEI))
        defaults.setString(*key, id);
}

} // namespace BuddhaSutraAudioCache
} // namespace quorril
