#pragma once

#include "foundation/JsonCoding.h"

#include <QJsonArray>
#include <QSet>
#include <QStringList>
#include <optional>

// JSON forms shared by the fortune records: texts in arrays, dates as numbers.
namespace quorril::FortuneJson {

// A set is written sorted, so equal sets give equal bytes.
QJsonArray fromSet(const QSet<QString> &values);

// An array made only of texts; any other item marks the reader failed.
std::optional<QStringList> strings(Json::Reader &reader, const QString &key);
std::optional<QSet<QString>> stringSet(Json::Reader &reader, const QString &key);
// A number of seconds since 2001-01-01 00:00:00 UTC.
std::optional<QDateTime> date(Json::Reader &reader, const QString &key);

// Marks the reader failed for a required field that is absent or null.
void require(Json::Reader &reader, const QString &key, bool present, const char *expected);

} // namespace quorril::FortuneJson
