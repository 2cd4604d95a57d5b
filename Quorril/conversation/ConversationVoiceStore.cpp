/*
 * Keeps reply audio as WAV files in a per-device folder, with a JSON index that maps chat item IDs
 * to file name, duration and creation time, plus a list of pending recordings not yet tied to an
 * item ID. Each call loads the index, runs cleanup, makes its change and writes the index back;
 * save and records run their work through the store's executor. saveNow files a recording under
 * its item ID or as pending under its local ID. recordsNow first promotes pending recordings whose
 * transcript and time match a history item, then returns the playable files. Failing to get the
 * folder, write the audio or write the index throws ConversationVoiceStoreError.
 */
#include "ConversationVoiceStore.h"

#include "ConversationMediaFolder.h"
#include "ConversationMediaText.h"
#include "audio/WavEncoder.h"
#include "foundation/PrivateFiles.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <cmath>
#include <utility>

namespace quorril {

using namespace ConversationMediaText;

namespace {

// 24 kHz mono 16-bit PCM is 24,000 two-byte samples a second, so 96,000 bytes of PCM give a
// duration of 2 seconds.
constexpr double kBytesPerSecond = 48'000;
// A pending recording can match a history item only if their creation times differ by at most this
// many seconds, and only when the item's time parses.
constexpr double kMatchWindowSeconds = 600;

// An index entry for a recording already tied to a chat item, which is its key in Index::entries;
// createdAt is in seconds since the epoch.
struct Metadata {
    QString fileName;
    double duration = 0;
    double createdAt = 0;
};

// A recording saved before the service named its chat item, kept with its transcript so that
// reconcile can later match it by text and time; localID is empty when the caller gave none.
struct Pending {
    std::optional<QString> localID;
    QString transcript;
    QString fileName;
    double duration = 0;
    double createdAt = 0;
};

struct Index {
    QHash<QString, Metadata> entries;
    QList<Pending> pending;
};

// A record whose file name would leave the device folder is not taken from
// the file; the cleanup then forgets it without touching anything outside.
bool readRecord(const QJsonObject &object, QString &fileName, double &duration, double &createdAt, bool &safe)
{
    const QJsonValue name = object.value(QStringLiteral("fileName"));
    const QJsonValue length = object.value(QStringLiteral("duration"));
    const QJsonValue created = object.value(QStringLiteral("createdAt"));
    // A missing or wrongly typed field fails the record, and decodeIndex then returns none for the
    // whole index.
    if (!name.isString() || !length.isDouble() || !created.isDouble())
        return false;
    fileName = name.toString();
    duration = length.toDouble();
    createdAt = created.toDouble();
    // Only reported here; the callers decide to drop a record whose name is not safe.
    safe = isSingleFileName(fileName);
    return true;
}

// One malformed entry or pending record makes the whole result none, while a record with an unsafe
// file name is only left out.
std::optional<Index> decodeIndex(const ConversationMediaFolder::IndexJson &json)
{
    Index index;
    for (auto it = json.entries.begin(); it != json.entries.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        Metadata metadata;
        bool safe = false;
        if (!readRecord(it.value().toObject(), metadata.fileName, metadata.duration, metadata.createdAt, safe))
            return std::nullopt;
        if (safe)
            index.entries.insert(it.key(), metadata);
    }
    for (const QJsonValue &value : json.pending) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        Pending record;
        bool safe = false;
        if (!readRecord(object, record.fileName, record.duration, record.createdAt, safe))
            return std::nullopt;
        const QJsonValue transcript = object.value(QStringLiteral("transcript"));
        const QJsonValue localID = object.value(QStringLiteral("localID"));
        // localID may be absent, but a null or any other non-string value rejects the index.
        if (!transcript.isString() || !(localID.isUndefined() || localID.isString()))
            return std::nullopt;
        record.transcript = transcript.toString();
        if (localID.isString())
            record.localID = localID.toString();
        if (safe)
            index.pending.append(record);
    }
    return index;
}

// Writes the same keys that decodeIndex reads, and adds localID only when present, so a saved
// index decodes back to the same records.
ConversationMediaFolder::IndexJson encodeIndex(const Index &index)
{
    QJsonObject entries;
    for (auto it = index.entries.begin(); it != index.entries.end(); ++it)
        entries.insert(it.key(), QJsonObject{{QStringLiteral("fileName"), it->fileName},
                                             {QStringLiteral("duration"), it->duration},
                                             {QStringLiteral("createdAt"), it->createdAt}});
    QJsonArray pending;
    for (const Pending &record : index.pending) {
        QJsonObject object{{QStringLiteral("transcript"), record.transcript},
                           {QStringLiteral("fileName"), record.fileName},
                           {QStringLiteral("duration"), record.duration},
                           {QStringLiteral("createdAt"), record.createdAt}};
        if (record.localID)
            object.insert(QStringLiteral("localID"), *record.localID);
        pending.append(object);
    }
    return {entries, pending};
}

Index loadIndex(const QString &directory)
{
    return ConversationMediaFolder::loadIndex<Index>(directory, decodeIndex);
}

// Throwing makes the whole saveNow or recordsNow fail; a WAV already written by saveNow is then
// named by no record, and the next cleanup deletes it.
void saveIndex(const Index &index, const QString &directory)
{
    if (!ConversationMediaFolder::writeIndex(directory, encodeIndex(index)))
        throw ConversationVoiceStoreError();
}

bool isValidWav(const QString &directory, const QString &fileName)
{
    const QFileInfo info(QDir(directory).filePath(fileName));
    // A file of 44 bytes or less holds at most the header, so it counts as missing; at least one
    // byte of PCM is required.
    return info.isFile() && info.size() > 44;
}

// Drops every record older than retentionInterval or whose file is gone or too short, deleting its
// file, then deletes each .wav in the folder that no remaining record names. With now = 1,000,000,
// cutoff is 395,200, so a record created at 395,199 goes even if its file is fine.
void cleanup(Index &index, const QString &directory, double now)
{
    const double cutoff = now - ConversationVoiceStore::retentionInterval;
    auto expired = [&](const QString &fileName, double createdAt) {
        if (createdAt >= cutoff && isValidWav(directory, fileName))
            return false;
        QFile::remove(QDir(directory).filePath(fileName));
        return true;
    };
    for (auto it = index.entries.begin(); it != index.entries.end();)
        it = expired(it->fileName, it->createdAt) ? index.entries.erase(it) : std::next(it);
    index.pending.removeIf([&](const Pending &p) { return expired(p.fileName, p.createdAt); });

    QSet<QString> referenced;
    for (const Metadata &metadata : std::as_const(index.entries))
        referenced.insert(metadata.fileName);
    for (const Pending &p : std::as_const(index.pending))
        referenced.insert(p.fileName);
    // Hidden files are listed too; only names with the exact suffix "wav" are deleted, so
    // index.json and other files stay.
    const QFileInfoList listing = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : listing)
        if (file.suffix() == QLatin1String("wav") && !referenced.contains(file.fileName()))
            QFile::remove(file.filePath());
}

// Equal keys match; otherwise the shorter must be a prefix of the longer and at least 20 code
// points long (surrogate pairs count once), so "Hello" never matches "Hello there".
bool keysMatch(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const QString &shorter = a.size() <= b.size() ? a : b;
    const QString &longer = a.size() <= b.size() ? b : a;
    return shorter.toUcs4().size() >= 20 && longer.startsWith(shorter);
}

// For each item with a reply and no entry yet, takes the first pending record whose transcript
// matches, renames its file to the item-ID name and moves it into entries. The record is erased,
// so it serves at most one item.
void reconcile(Index &index, const QList<ChatHistoryItem> &items, const QString &directory)
{
    for (const ChatHistoryItem &item : items) {
        if (index.entries.contains(item.id) || !item.assistantMessage)
            continue;
        const QString key = normalizeText(*item.assistantMessage);
        if (key.isEmpty())
            continue;
        // A numeric date is tried before an internet date; if neither parses, the time is not
        // checked and the text alone decides.
        const QString created = trimmed(item.createdTime);
        std::optional<QDateTime> date = numericDate(created);
        if (!date)
            date = internetDate(created);
        const auto match = std::find_if(index.pending.begin(), index.pending.end(), [&](const Pending &p) {
            if (!keysMatch(normalizeText(p.transcript), key))
                return false;
            // Example: an item at 1,000,000 s and a pending record at 1,000,500 s differ by 500,
            // within 600, and match; at 1,000,700 they do not.
            return !date || std::fabs(p.createdAt - date->toMSecsSinceEpoch() / 1000.0) <= kMatchWindowSeconds;
        });
        if (match == index.pending.end())
            continue;
        // Copied before erase, which invalidates match.
        const Pending record = *match;
        index.pending.erase(match);
        const QString fileName = uniqueFileStem(item.id) + QStringLiteral(".wav");
        const QString from = QDir(directory).filePath(record.fileName);
        const QString to = QDir(directory).filePath(fileName);
        // A file already at the target name is replaced. If the source is missing, the entry is
        // still added, and recordsNow drops it because isValidWav fails.
        if (record.fileName != fileName && QFile::exists(from)) {
            QFile::remove(to);
            QFile::rename(from, to);
        }
        index.entries.insert(item.id, Metadata{fileName, record.duration, record.createdAt});
    }
}

} // namespace

// Without a root, the folder lies under the platform's generic data location; without a clock, the
// current UTC time is used.
ConversationVoiceStore::ConversationVoiceStore(std::optional<QString> rootDirectory, std::function<QDateTime()> now)
    : m_rootDirectory(rootDirectory.value_or(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Vantelle/VoiceMessages"))))
    , m_now(now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); })
    , m_executor(std::make_unique<SerialExecutor>())
{
}

QList<QByteArray> ConversationVoiceStore::wavPieces(const QByteArray &pcmData)
{
    // 24,000 Hz, 1 channel, 16 bits. An empty header means the PCM size does not fit, and no
    // pieces are returned. The PCM goes out as a second piece so that writeAtomically writes both
    // without joining them.
    QByteArray header = WavEncoder::header(pcmData.size(), 24'000, 1, 16);
    if (header.isEmpty())
        return {};
    return {std::move(header), pcmData};
}

// Throws when the folder helper gives no path for this device.
QString ConversationVoiceStore::deviceDirectory(const QString &deviceIMEI) const
{
    const QString path = ConversationMediaFolder::forDevice(m_rootDirectory, deviceIMEI);
    if (path.isEmpty())
        throw ConversationVoiceStoreError();
    return path;
}

// With an item ID, writes the item-ID file, puts it in entries and removes a pending file of the
// same local ID. Without one, writes a pending- file and records it only if the transcript is not
// blank. A valid recording already stored under the item ID or local ID that is strictly longer is
// returned unchanged, so a shorter save does not replace it.
ConversationVoiceRecord ConversationVoiceStore::saveNow(const QByteArray &pcmData, const QString &deviceIMEI,
                                                        const std::optional<QString> &chatItemID,
                                                        const std::optional<QString> &localID,
                                                        const QString &transcript, const QDateTime &createdAt) const
{
    const QString directory = deviceDirectory(deviceIMEI);
    Index index = loadIndex(directory);
    cleanup(index, directory, m_now().toMSecsSinceEpoch() / 1000.0);
    const QDir folder(directory);
    const double duration = pcmData.size() / kBytesPerSecond;
    const auto itemID = trimmedOrNone(chatItemID);
    const auto local = trimmedOrNone(localID);

    QString fileName;
    if (itemID) {
        fileName = uniqueFileStem(*itemID) + QStringLiteral(".wav");
        const auto existing = index.entries.constFind(*itemID);
        // Only a strictly longer recording wins; one of equal length is overwritten.
        if (existing != index.entries.constEnd() && existing->duration > duration
            && isValidWav(directory, existing->fileName))
            return {QUrl::fromLocalFile(folder.filePath(existing->fileName)), existing->duration};
    } else {
        // Without a local ID, a fresh UUID gives each call its own file, and pendingOfLocal never
        // finds an earlier record.
        fileName = QStringLiteral("pending-")
            + (local ? uniqueFileStem(*local) : QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
            + QStringLiteral(".wav");
    }
    auto pendingOfLocal = [&] {
        return local ? std::find_if(index.pending.begin(), index.pending.end(),
                                    [&](const Pending &p) { return p.localID == local; })
                     : index.pending.end();
    };
    // Also applies when an item ID is given: a longer pending recording of the same local ID is
    // returned and stays pending.
    if (auto existing = pendingOfLocal();
        existing != index.pending.end() && existing->duration > duration && isValidWav(directory, existing->fileName))
        return {QUrl::fromLocalFile(folder.filePath(existing->fileName)), existing->duration};

    const QList<QByteArray> wav = wavPieces(pcmData);
    // The audio is written before the index, so the index names only files that were fully
    // written.
    if (wav.isEmpty() || !PrivateFiles::writeAtomically(folder.filePath(fileName), wav))
        throw ConversationVoiceStoreError();

    const double created = createdAt.toMSecsSinceEpoch() / 1000.0;
    if (!itemID) {
        // A blank transcript can never be matched later, so the file is not recorded; its URL is
        // still returned, but the next cleanup deletes it.
        if (!transcript.trimmed().isEmpty()) {
            const Pending record{local, transcript, fileName, duration, created};
            if (auto existing = pendingOfLocal(); existing != index.pending.end())
                *existing = record;
            else
                index.pending.append(record);
        }
    } else {
        if (auto existing = pendingOfLocal(); existing != index.pending.end()) {
            const QString oldName = existing->fileName;
            index.pending.erase(existing);
            // The names are compared so the file just written is never deleted.
            if (oldName != fileName)
                QFile::remove(folder.filePath(oldName));
        }
        // insert replaces an earlier entry of this item; if the old file had another name, no
        // record names it any more and cleanup later deletes it.
        index.entries.insert(*itemID, Metadata{fileName, duration, created});
    }
    saveIndex(index, directory);
    return {QUrl::fromLocalFile(folder.filePath(fileName)), duration};
}

// Returns only items that have an entry with a valid file. Entries whose file is gone are removed,
// and the index is saved even when nothing changed, which keeps the results of cleanup and
// reconcile.
QHash<QString, ConversationVoiceRecord> ConversationVoiceStore::recordsNow(const QList<ChatHistoryItem> &items,
                                                                          const QString &deviceIMEI) const
{
    const QString directory = deviceDirectory(deviceIMEI);
    Index index = loadIndex(directory);
    cleanup(index, directory, m_now().toMSecsSinceEpoch() / 1000.0);
    reconcile(index, items, directory);
    QHash<QString, ConversationVoiceRecord> result;
    for (const ChatHistoryItem &item : items) {
        const auto it = index.entries.constFind(item.id);
        if (it == index.entries.constEnd())
            continue;
        if (isValidWav(directory, it->fileName))
            result.insert(item.id, {QUrl::fromLocalFile(QDir(directory).filePath(it->fileName)), it->duration});
        else
            index.entries.remove(item.id);
    }
    saveIndex(index, directory);
    return result;
}

// Takes its arguments by value so that the job owns copies for as long as it waits on the
// executor.
QCoro::Task<ConversationVoiceRecord> ConversationVoiceStore::save(QByteArray pcmData, QString deviceIMEI,
                                                                  std::optional<QString> chatItemID,
                                                                  std::optional<QString> localID, QString transcript,
                                                                  QDateTime createdAt)
{
    // A closure built inside a co_await expression is destroyed twice by GCC 12.
    auto job = [=, this] { return saveNow(pcmData, deviceIMEI, chatItemID, localID, transcript, createdAt); };
    co_return co_await m_executor->run(std::move(job));
}

// Same pattern as save, running recordsNow on the executor.
QCoro::Task<QHash<QString, ConversationVoiceRecord>> ConversationVoiceStore::records(QList<ChatHistoryItem> items,
                                                                                    QString deviceIMEI)
{
    // A closure built inside a co_await expression is destroyed twice by GCC 12.
    auto job = [=, this] { return recordsNow(items, deviceIMEI); };
    co_return co_await m_executor->run(std::move(job));
}

} // namespace quorril
