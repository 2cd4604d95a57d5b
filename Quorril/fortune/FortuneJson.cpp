/*
 * Reads and writes the JSON pieces the fortune drafts share: sets as sorted text arrays, arrays
 * that must hold only texts, topics cut to a stored length, and dates kept as seconds. Each reader
 * returns nullopt both when the key yields nothing and after marking the reader failed on a bad
 * value, so callers tell the two cases apart only through the reader.
 */
#include "FortuneJson.h"

#include <algorithm>
#include <cmath>

namespace quorril::FortuneJson {

QJsonArray fromSet(const QSet<QString> &values)
{
    QStringList sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return QJsonArray::fromStringList(sorted);
}

std::optional<QStringList> strings(Json::Reader &reader, const QString &key)
{
    const std::optional<QJsonArray> array = reader.array(key);
    if (!array)
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : *array) {
        if (!item.isString()) {
            reader.fail(key, "array of texts");
            return std::nullopt;
        }
        list.append(item.toString());
    }
    return list;
}

QString bounded(QString text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // A lone high surrogate is never kept as the last unit: for "ab😀" (four units) cut to 3,
    // position 2 is the high half, so only "ab" is kept.
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    text.truncate(length);
    return text;
}

QStringList boundedTopics(QStringList topics)
{
    for (QString &topic : topics)
        topic = bounded(std::move(topic), kTopicLength);
    return topics;
}

std::optional<QStringList> topics(Json::Reader &reader, const QString &key)
{
    const std::optional<QStringList> list = strings(reader, key);
    if (!list)
        return std::nullopt;
    return boundedTopics(*list);
}

std::optional<QSet<QString>> topicSet(Json::Reader &reader, const QString &key)
{
    const std::optional<QStringList> list = topics(reader, key);
    if (!list)
        return std::nullopt;
    return QSet<QString>(list->begin(), list->end());
}

std::optional<QDateTime> date(Json::Reader &reader, const QString &key)
{
    const std::optional<double> seconds = reader.number(key);
    if (!seconds)
        return std::nullopt;
    // Far beyond any birth date; keeps the conversion to milliseconds in range.
    if (!(std::fabs(*seconds) < 1e12)) {
        reader.fail(key, "date");
        return std::nullopt;
    }
    return Json::fromReferenceSeconds(*seconds);
}

void require(Json::Reader &reader, const QString &key, bool present, const char *expected)
{
    if (!present)
        reader.fail(key, expected);
}

} // namespace quorril::FortuneJson
