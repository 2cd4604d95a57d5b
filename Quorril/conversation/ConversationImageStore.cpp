/*
 * Keeps a per-device JSON index that links chat history item ids to the image record the service
 * returned. saveNow files an image under its chat item id when one is given, and always also as a
 * pending record. recordsNow reconciles history items with the index: it matches pending records,
 * or unclaimed entries under other ids, by reply text and time, then returns the listed items'
 * records. Both calls read the whole index and rewrite it. The coroutine forms run them one at a
 * time on the store's serial executor, so each read-modify-write finishes before the next begins.
 */
#include "ConversationImageStore.h"

#include "ConversationMediaFolder.h"
#include "ConversationMediaText.h"

#include <QCoroFuture>
#include <QDir>
#include <QMap>
#include <QSet>
#include <QStandardPaths>

#include <cmath>

namespace quorril {

using namespace ConversationMediaText;

namespace {

// One day in seconds. Two times match when they are at most this far apart, in either direction.
constexpr double kMatchWindowSeconds = 86'400;

// An image filed under a chat item id. localID and transcript are written only when present.
struct Metadata {
    ZavuriConversationImageKind kind;
    ZavuriConversationImageInfo info;
    double createdAt = 0;
    std::optional<QString> localID;
    std::optional<QString> transcript;
};

// An image not yet tied to any history item. Its transcript is required; its localID is optional.
struct Pending {
    std::optional<QString> localID;
    QString transcript;
    ZavuriConversationImageKind kind;
    ZavuriConversationImageInfo info;
    double createdAt = 0;
};

// QMap keeps the entries sorted, which is the order the file is written in.
struct Index {
    QMap<QString, Metadata> entries;
    // Kept in insertion order, and reconcile files the first pending record that matches.
    QList<Pending> pending;
};

// Fails when kind is not a string, when createdAt is not a number, on an unknown kind, or when
// fromJson rejects info. The outputs are written only on success.
bool readCommon(const QJsonObject &object, ZavuriConversationImageKind &kind, ZavuriConversationImageInfo &info,
                double &createdAt)
{
    const QJsonValue kindValue = object.value(QStringLiteral("kind"));
    const QJsonValue infoValue = object.value(QStringLiteral("info"));
    const QJsonValue createdValue = object.value(QStringLiteral("createdAt"));
    if (!kindValue.isString() || !createdValue.isDouble())
        return false;
    const auto parsedKind = zavuriConversationImageKind(kindValue.toString());
    const auto parsedInfo = ZavuriConversationImageInfo::fromJson(infoValue);
    if (!parsedKind || !parsedInfo)
        return false;
    kind = *parsedKind;
    info = *parsedInfo;
    createdAt = createdValue.toDouble();
    return true;
}

// A missing key succeeds and leaves out untouched. Any other non-string value fails, including an
// explicit null.
bool readOptionalString(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// All or nothing: one malformed entry or pending record makes the whole index undecodable. Unlike
// entries, pending records must carry a transcript.
std::optional<Index> decodeIndex(const ConversationMediaFolder::IndexJson &json)
{
    Index index;
    for (auto it = json.entries.begin(); it != json.entries.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject object = it.value().toObject();
        Metadata metadata;
        if (!readCommon(object, metadata.kind, metadata.info, metadata.createdAt)
            || !readOptionalString(object, QStringLiteral("localID"), metadata.localID)
            || !readOptionalString(object, QStringLiteral("transcript"), metadata.transcript))
            return std::nullopt;
        index.entries.insert(it.key(), metadata);
    }
    for (const QJsonValue &value : json.pending) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        Pending record;
        if (!readCommon(object, record.kind, record.info, record.createdAt)
            || !readOptionalString(object, QStringLiteral("localID"), record.localID)
            || !object.value(QStringLiteral("transcript")).isString())
            return std::nullopt;
        record.transcript = object.value(QStringLiteral("transcript")).toString();
        index.pending.append(record);
    }
    return index;
}

// The inverse of decodeIndex. Absent optional fields are omitted, so a round trip keeps "absent"
// distinct from "empty".
ConversationMediaFolder::IndexJson encodeIndex(const Index &index)
{
    QJsonObject entries;
    for (auto it = index.entries.begin(); it != index.entries.end(); ++it) {
        QJsonObject object{{QStringLiteral("kind"), rawValue(it->kind)},
                           {QStringLiteral("info"), it->info.toJson()},
                           {QStringLiteral("createdAt"), it->createdAt}};
        if (it->localID)
            object.insert(QStringLiteral("localID"), *it->localID);
        if (it->transcript)
            object.insert(QStringLiteral("transcript"), *it->transcript);
        entries.insert(it.key(), object);
    }
    QJsonArray pending;
    for (const Pending &record : index.pending) {
        QJsonObject object{{QStringLiteral("kind"), rawValue(record.kind)},
                           {QStringLiteral("info"), record.info.toJson()},
                           {QStringLiteral("createdAt"), record.createdAt},
                           {QStringLiteral("transcript"), record.transcript}};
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

// A failed write becomes storageFailed, thrown out of saveNow and recordsNow.
void saveIndex(const Index &index, const QString &directory)
{
    if (!ConversationMediaFolder::writeIndex(directory, encodeIndex(index)))
        throw ConversationImageStoreError(ConversationImageStoreError::Kind::storageFailed);
}

// The preface is stripped before normalizing, so a reply with or without the waiting preface gives
// the same key.
QString matchingKey(const QString &text)
{
    return normalizeText(ConversationImageStore::stripTransitionalPreface(text));
}

// Inclusive and symmetric. For example, 1000 and 87400 are within the window, but 1000 and 87401
// are not.
bool withinWindow(double a, double b)
{
    return std::fabs(a - b) <= kMatchWindowSeconds;
}

// Keeps fractions of a second, so 1,500 ms becomes 1.5.
double secondsSince1970(const QDateTime &date)
{
    return date.toMSecsSinceEpoch() / 1000.0;
}

// Removes the pending twins of an entry just filed. With a localID, only pending records with the
// same localID go and the text is ignored. Otherwise the match is by text within the window. An
// entry with neither removes nothing.
void removeMatchingPending(Index &index, const Metadata &metadata)
{
    if (metadata.localID) {
        index.pending.removeIf([&](const Pending &p) { return p.localID == metadata.localID; });
    } else if (metadata.transcript) {
        const QString key = matchingKey(*metadata.transcript);
        index.pending.removeIf([&](const Pending &p) {
            return ConversationImageStore::textsMatch(matchingKey(p.transcript), key)
                && withinWindow(p.createdAt, metadata.createdAt);
        });
    }
}

// Without a date, only a lone candidate is accepted, because several are ambiguous. With a date,
// the nearest createdAt wins and a tie keeps the earlier candidate. For a date of 100, candidates
// at 40 and 160 both lie 60 away, so the first is kept.
std::optional<QString> closestEntry(const QList<QPair<QString, Metadata>> &candidates, std::optional<double> date)
{
    if (candidates.isEmpty())
        return std::nullopt;
    if (!date)
        return candidates.size() == 1 ? std::optional(candidates.first().first) : std::nullopt;
    std::optional<QString> best;
    double bestDistance = 0;
    for (const auto &[id, metadata] : candidates) {
        const double distance = std::fabs(metadata.createdAt - *date);
        if (!best || distance < bestDistance) {
            best = id;
            bestDistance = distance;
        }
    }
    return best;
}

// Each history item is handled in list order. An item already filed only clears its pending twins.
// Otherwise the first pending record with matching text is moved under the item's id. Failing
// that, an entry is borrowed from an id outside this list.
void reconcile(Index &index, const QList<ChatHistoryItem> &items)
{
    // Entries under ids in this list belong to their own items and are never borrowed.
    QSet<QString> itemIDs;
    for (const ChatHistoryItem &item : items)
        itemIDs.insert(item.id);
    // Lets each borrowed entry serve at most one item in this pass.
    QSet<QString> claimed;
    for (const ChatHistoryItem &item : items) {
        if (auto it = index.entries.constFind(item.id); it != index.entries.constEnd()) {
            removeMatchingPending(index, *it);
            continue;
        }
        if (!item.assistantMessage)
            continue;
        const QString key = matchingKey(*item.assistantMessage);
        if (key.isEmpty())
            continue;
        const auto itemDate = ConversationImageStore::historyDate(item.createdTime);
        // With an unknown date, the window checks below are skipped and closestEntry accepts only
        // a single candidate.
        const std::optional<double> date = itemDate ? std::optional(secondsSince1970(*itemDate)) : std::nullopt;

        bool filed = false;
        for (qsizetype i = 0; i < index.pending.size(); ++i) {
            const Pending &p = index.pending[i];
            if (!ConversationImageStore::textsMatch(matchingKey(p.transcript), key))
                continue;
            if (date && !withinWindow(p.createdAt, *date))
                continue;
            index.entries.insert(item.id, Metadata{p.kind, p.info, p.createdAt, p.localID, p.transcript});
            // Removing while iterating is fine here only because the loop breaks right after.
            index.pending.removeAt(i);
            filed = true;
            break;
        }
        if (filed)
            continue;

        QList<QPair<QString, Metadata>> candidates;
        bool anyTranscript = false;
        for (auto it = index.entries.constBegin(); it != index.entries.constEnd(); ++it) {
            if (it.key() == item.id || itemIDs.contains(it.key()) || claimed.contains(it.key()))
                continue;
            if (!it->info.normalizedImageURL())
                continue;
            if (date && !withinWindow(it->createdAt, *date))
                continue;
            // An entry without a transcript stays a candidate. An entry whose transcript does not
            // match is dropped.
            if (it->transcript && !ConversationImageStore::textsMatch(matchingKey(*it->transcript), key))
                continue;
            anyTranscript = anyTranscript || it->transcript.has_value();
            candidates.append({it.key(), *it});
        }
        // When any candidate has a transcript, the candidates without one are discarded.
        if (anyTranscript)
            candidates.removeIf([](const auto &candidate) { return !candidate.second.transcript; });
        if (const auto chosen = closestEntry(candidates, date)) {
            claimed.insert(*chosen);
            // The entry is copied, not moved: it stays under its old id as well.
            const Metadata copy = index.entries.value(*chosen);
            index.entries.insert(item.id, copy);
            removeMatchingPending(index, copy);
        }
    }
}

} // namespace

// Each store owns its executor, so two stores do not share a worker.
ConversationImageStore::ConversationImageStore(std::optional<QString> rootDirectory)
    : m_rootDirectory(rootDirectory.value_or(
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath(QStringLiteral("Vantelle/ConversationImages"))))
    , m_executor(std::make_unique<SerialExecutor>())
{
}

// The text is trimmed, at most one preface is removed, and the rest is trimmed again. Each
// punctuated preface is listed before its bare form so that the punctuation is removed with it.
QString ConversationImageStore::stripTransitionalPreface(const QString &text)
{
    static const QStringList prefaces{
        QStringLiteral("正在思考中，请稍等片刻。"),
        QStringLiteral("正在思考中，请稍等片刻"),
        QStringLiteral("请稍等，我思考下。"),
        QStringLiteral("请稍等，我思考下"),
    };
    const QString value = text.trimmed();
    for (const QString &preface : prefaces)
        if (value.startsWith(preface))
            return value.mid(preface.size()).trimmed();
    return value;
}

// An empty text never matches and equal texts always do. Otherwise the shorter text must have at
// least 20 code points, counted as UCS-4 rather than UTF-16 units, and appear inside the longer
// one. So a 25-character reply inside a 40-character one matches, but a 19-character one does not.
bool ConversationImageStore::textsMatch(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const QString &shorter = a.size() <= b.size() ? a : b;
    const QString &longer = a.size() <= b.size() ? b : a;
    if (shorter.toUcs4().size() < 20)
        return false;
    return longer.contains(shorter);
}

std::optional<QDateTime> ConversationImageStore::historyDate(const std::optional<QString> &createdTime)
{
    return ConversationMediaText::historyDate(createdTime);
}

// forDevice returns an empty path when it cannot create the folder; that is reported as
// storageFailed.
QString ConversationImageStore::deviceDirectory(const QString &deviceIMEI) const
{
    const QString path = ConversationMediaFolder::forDevice(m_rootDirectory, deviceIMEI);
    if (path.isEmpty())
        throw ConversationImageStoreError(ConversationImageStoreError::Kind::storageFailed);
    return path;
}

ConversationImageRecord ConversationImageStore::saveNow(ZavuriConversationImageKind kind,
                                                        const ZavuriConversationImageInfo &info,
                                                        const QString &deviceIMEI,
                                                        const std::optional<QString> &chatItemID,
                                                        const std::optional<QString> &localID,
                                                        const QString &transcript, const QDateTime &createdAt) const
{
    // Rejected before the index is touched.
    if (!info.normalizedImageURL())
        throw ConversationImageStoreError(ConversationImageStoreError::Kind::invalidImageURL);
    const QString directory = deviceDirectory(deviceIMEI);
    Index index = loadIndex(directory);
    const auto itemID = trimmedOrNone(chatItemID);
    const auto local = trimmedOrNone(localID);
    const double created = secondsSince1970(createdAt);
    const QString cleaned = stripTransitionalPreface(transcript);
    // With a chat item id, the image is filed directly. A pending record is still written, so a
    // later history with other ids can find it by text.
    if (itemID)
        index.entries.insert(*itemID, Metadata{kind, info, created, local, cleaned});
    const Pending record{local, cleaned, kind, info, created};
    // A pending record with the same localID is replaced in place and keeps its position. Without
    // a localID the record is always appended.
    auto existing = local ? std::find_if(index.pending.begin(), index.pending.end(),
                                         [&](const Pending &p) { return p.localID == local; })
                          : index.pending.end();
    if (existing != index.pending.end())
        *existing = record;
    else
        index.pending.append(record);
    saveIndex(index, directory);
    // Returns the given kind and info, not anything read back from the index.
    return {kind, info};
}

// Reconciles and then rewrites the index even when nothing changed. Only items whose entry has a
// normalized image URL appear in the result.
QHash<QString, ConversationImageRecord> ConversationImageStore::recordsNow(const QList<ChatHistoryItem> &items,
                                                                          const QString &deviceIMEI) const
{
    const QString directory = deviceDirectory(deviceIMEI);
    Index index = loadIndex(directory);
    reconcile(index, items);
    QHash<QString, ConversationImageRecord> result;
    for (const ChatHistoryItem &item : items) {
        const auto it = index.entries.constFind(item.id);
        if (it != index.entries.constEnd() && it->info.normalizedImageURL())
            result.insert(item.id, {it->kind, it->info});
    }
    saveIndex(index, directory);
    return result;
}

QCoro::Task<ConversationImageRecord> ConversationImageStore::save(ZavuriConversationImageKind kind,
                                                                  ZavuriConversationImageInfo info, QString deviceIMEI,
                                                                  std::optional<QString> chatItemID,
                                                                  std::optional<QString> localID, QString transcript,
                                                                  QDateTime createdAt)
{
    // A closure built inside a co_await expression is destroyed twice by GCC 12.
    auto job = [=, this] { return saveNow(kind, info, deviceIMEI, chatItemID, localID, transcript, createdAt); };
    // The job captures its arguments by value, so they live on after the caller's frame while it
    // waits on the worker.
    co_return co_await m_executor->run(std::move(job));
}

QCoro::Task<QHash<QString, ConversationImageRecord>> ConversationImageStore::records(QList<ChatHistoryItem> items,
                                                                                    QString deviceIMEI)
{
    // A closure built inside a co_await expression is destroyed twice by GCC 12.
    auto job = [=, this] { return recordsNow(items, deviceIMEI); };
    // Runs on the same executor as save, so a records call never interleaves with a save's rewrite
    // of the index.
    co_return co_await m_executor->run(std::move(job));
}

} // namespace quorril
