#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace quorril::Json {

// Stored records keep dates as seconds since 2001-01-01 00:00:00 UTC.
double toReferenceSeconds(const QDateTime &date);
// None for a value that is not finite or lies outside the dates QDateTime holds.
std::optional<QDateTime> fromReferenceSeconds(double seconds);

// A JSON number as its decimal text (integers exactly, without ".0"); a text
// as itself; none for any other type.
std::optional<QString> lossyString(const QJsonValue &value);

// An exact 64-bit integer: integral JSON numbers only (no fraction, in range).
std::optional<qint64> exactInteger(const QJsonValue &value);

// Reads the fields of one JSON object, strictly or leniently per field, and
// remembers the first field of the wrong type so that a decoder can fail the
// whole record. Absent and null fields read as none and are not failures;
// a required field that is absent or null is.
class Reader {
public:
    explicit Reader(QJsonObject object)
        : m_object(std::move(object))
    {
    }

    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }
    const QJsonObject &object() const { return m_object; }
    bool has(const QString &key) const;

    // Strict readers: the wrong JSON type marks the reader failed.
    std::optional<QString> string(const QString &key);
    std::optional<qint64> integer(const QString &key);
    std::optional<double> number(const QString &key);
    std::optional<bool> boolean(const QString &key);
    std::optional<QJsonArray> array(const QString &key);
    std::optional<QJsonObject> object(const QString &key);

    // Lenient text: a number is accepted as its decimal text; any other type gives none.
    std::optional<QString> lossyString(const QString &key);
    // Lenient number: a text holding a number is accepted; any other type fails.
    std::optional<double> lossyNumber(const QString &key);

    // Required forms: absence is a failure too.
    QString requireString(const QString &key);
    qint64 requireInteger(const QString &key);
    bool requireBool(const QString &key);

    void fail(const QString &key, const char *expected);

private:
    QJsonObject m_object;
    QString m_error;
};

} // namespace quorril::Json
