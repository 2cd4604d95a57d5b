#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

namespace quorril {

// Lenient text for fields the service sends sometimes as text and sometimes
// as a number: a string as itself, an integer as its decimal text, any other
// number as the shortest text that reads back as the same double. Absent,
// null, booleans, arrays and objects give none. Never fails.
std::optional<QString> decodeLossyString(const QJsonObject &object, const QString &key);

// Base-10 integer text: an optional single sign, then ASCII digits only,
// within 64 signed bits.
std::optional<qint64> parseStrictInteger(QStringView text);

// Lenient integer: an integral JSON number, or a string that parseStrictInteger
// accepts; anything else gives none. Never fails.
std::optional<qint64> decodeLossyInt(const QJsonObject &object, const QString &key);

} // namespace quorril
