/*
 * Supplies the JSON helpers that decode stored records: dates as seconds from the 2001 reference
 * date, exact integers, lenient text, and a Reader over one object. Each Reader accessor looks up
 * its key and treats undefined and null as none. On a type mismatch it records the first error
 * through fail() and still returns none, so a decoder can read every field and check failed() once
 * at the end.
 */
#include "JsonCoding.h"

#include <cmath>

namespace quorril::Json {

namespace {
const QDateTime kReferenceDate = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
// Undefined covers a key missing from the object; null covers an explicit JSON null.
bool absent(const QJsonValue &v) { return v.isUndefined() || v.isNull(); }
} // namespace

double toReferenceSeconds(const QDateTime &date)
{
    // For example 2001-01-02 00:00 UTC gives 86400.0; earlier dates give negative seconds.
    return (date.toMSecsSinceEpoch() - kReferenceDate.toMSecsSinceEpoch()) / 1000.0;
}

std::optional<QDateTime> fromReferenceSeconds(double seconds)
{
    // Stored files are outside input: a value whose milliseconds do not fit in
    // 64 bits would overflow the conversion, so it is no date at all.
    const double milliseconds = seconds * 1000.0;
    constexpr double limit = 9.2e18; // below 2^63, with room for the reference offset
    if (!std::isfinite(milliseconds) || std::fabs(milliseconds) >= limit)
        return std::nullopt;
    qint64 sinceEpoch = 0;
    // Rounds to whole milliseconds, then checks the addition of the reference offset itself for
    // overflow.
    if (__builtin_add_overflow(kReferenceDate.toMSecsSinceEpoch(), qint64(std::llround(milliseconds)), &sinceEpoch))
        return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(sinceEpoch, Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<qint64> exactInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Qt keeps integral JSON numbers that fit in 64 bits as exact integers.
    const qint64 sentinel = std::numeric_limits<qint64>::min();
    // toInteger gives back the sentinel when the value is not a whole number that fits in qint64,
    // so any other result is exact.
    const qint64 exact = value.toInteger(sentinel);
    if (exact != sentinel)
        return exact;
    const double d = value.toDouble();
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
        return qint64(d);
    return std::nullopt;
}

std::optional<QString> lossyString(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        if (auto exact = exactInteger(value))
            return QString::number(*exact);
        // Seventeen significant digits let the text parse back to the same double, so 0.1 gives
        // "0.10000000000000001"; trailing zeros are dropped, so 2.5 stays "2.5".
        return QString::number(value.toDouble(), 'g', 17);
    }
    return std::nullopt;
}

bool Reader::has(const QString &key) const
{
    return !absent(m_object.value(key));
}

void Reader::fail(const QString &key, const char *expected)
{
    // Only the first failure is kept. Later calls leave the message unchanged, including the
    // second call the require forms make after a strict read has already failed.
    if (m_error.isEmpty())
        m_error = QStringLiteral("field \"%1\": expected %2").arg(key, QLatin1String(expected));
}

std::optional<QString> Reader::string(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isString()) {
        fail(key, "text");
        return std::nullopt;
    }
    return v.toString();
}

std::optional<qint64> Reader::integer(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (absent(v))
        return std::nullopt;
    auto exact = exactInteger(v);
    // A fraction such as 2.5, an out-of-range number or a non-number all fail here.
    if (!exact)
        fail(key, "integer");
    return exact;
}

std::optional<double> Reader::number(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isDouble()) {
        fail(key, "number");
        return std::nullopt;
    }
    return v.toDouble();
}

std::optional<bool> Reader::boolean(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isBool()) {
        fail(key, "boolean");
        return std::nullopt;
    }
    return v.toBool();
}

std::optional<QJsonArray> Reader::array(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isArray()) {
        fail(key, "array");
        return std::nullopt;
    }
    return v.toArray();
}

std::optional<QJsonObject> Reader::object(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (absent(v))
        return std::nullopt;
    if (!v.isObject()) {
        fail(key, "object");
        return std::nullopt;
    }
    return v.toObject();
}

std::optional<QString> Reader::lossyString(const QString &key)
{
    // Never fails: a wrong type and an absent key both give none.
    return Json::lossyString(m_object.value(key));
}

std::optional<double> Reader::lossyNumber(const QString &key)
{
    const QJsonValue v = m_object.value(key);
    if (absent(v))
        return std::nullopt;
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        // Surrounding spaces are ignored, so " 3.5 " reads as 3.5; text that is not a number falls
        // through to fail.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    fail(key, "number or numeric text");
    return std::nullopt;
}

QString Reader::requireString(const QString &key)
{
    auto v = string(key);
    // A wrong type has already failed inside string(); this call adds the failure for an absent or
    // null key. The empty default is returned either way, so callers must check failed().
    if (!v)
        fail(key, "text");
    return v.value_or(QString());
}

qint64 Reader::requireInteger(const QString &key)
{
    auto v = integer(key);
    if (!v)
        fail(key, "integer");
    return v.value_or(0);
}

bool Reader::requireBool(const QString &key)
{
    auto v = boolean(key);
    if (!v)
        fail(key, "boolean");
    return v.value_or(false);
}

} // namespace quorril::Json
