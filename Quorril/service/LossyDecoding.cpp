/*
 * Implements the lenient JSON field readers. Both decoders try Json::exactInteger for numbers
 * first, and decodeLossyInt falls back to parseStrictInteger for text.
 */
#include "LossyDecoding.h"

#include "foundation/JsonCoding.h"

#include <QLocale>
#include <QJsonValue>

namespace quorril {

std::optional<QString> decodeLossyString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return std::nullopt;
    // Integers take the exact path first, so a value such as 1e15 is written as full digits rather
    // than "1e+15".
    if (auto exact = Json::exactInteger(value))
        return QString::number(*exact);
    return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

std::optional<qint64> parseStrictInteger(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    // A lone "+" or "-" is rejected next, because no digit follows it.
    qsizetype start = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    if (start == text.size())
        return std::nullopt;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    bool ok = false;
    // toLongLong rejects values outside 64 bits; it does not take a leading '+'.
    const qint64 value = (text.front() == u'+' ? text.mid(1) : text).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<qint64> decodeLossyInt(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (auto exact = Json::exactInteger(value))
        return exact;
    if (!value.isString())
        return std::nullopt;
    return parseStrictInteger(value.toString());
}

} // namespace quorril
