#pragma once

#include "foundation/JsonCoding.h"

#include <QJsonArray>
#include <QSet>
#include <QStringList>
#include <optional>

// JSON forms shared by the fortune records: texts in arrays, dates as numbers.
namespace quorril::FortuneJson {

// Longest stored texts a form takes in: the field lays out every character it
// is given, so a value grown by a hand edit or a broken write would freeze it.
inline constexpr qsizetype kTopicLength = 1000;
inline constexpr qsizetype kFreeTextLength = 10000;
// The text cut to `length` characters, never inside a surrogate pair.
QString bounded(QString text, qsizetype length);

// A set is written sorted, so equal sets give equal bytes.
QJsonArray fromSet(const QSet<QString> &values);

// An array made only of texts; any other item marks the reader failed.
std::optional<QStringList> strings(Json::Reader &reader, const QString &key);
// Topics, each cut to kTopicLength.
QStringList boundedTopics(QStringList topics);
std::optional<QStringList> topics(Json::Reader &reader, const QString &key);
std::optional<QSet<QString>> topicSet(Json::Reader &reader, const QString &key);
// A number of seconds since 2001-01-01 00:00:00 UTC.
std::optional<QDateTime> date(Json::Reader &reader, const QString &key);

// Marks the reader failed for a required field that is absent or null.
void require(Json::Reader &reader, const QString &key, bool present, const char *expected);

} // namespace quorril::FortuneJson
