/*
 * Turns identifiers and texts into file-name stems and matching keys, checks that a name is a
 * single file name, and parses a history item's creation time. isAlphanumeric decides, for both
 * safeComponent and normalizeText, which Unicode categories count as letters, marks or numbers.
 * uniqueFileStem builds on safeComponent. historyDate passes the trimmed text to numericDate,
 * internetDate and localFormatDate in that order.
 */
#include "ConversationMediaText.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>

namespace quorril::ConversationMediaText {

namespace {

// Letters of every kind, combining marks and every number category count. Punctuation, symbols,
// spaces and separators do not. Marks are kept so that a letter followed by a combining accent
// keeps its accent.
bool isAlphanumeric(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString safeComponent(const QString &text)
{
    QString result;
    // Iterates over code points from toUcs4, so a character outside the Basic Multilingual Plane
    // is kept or replaced as one unit and never becomes two underscores for its surrogate halves.
    for (char32_t scalar : text.toUcs4()) {
        if (isAlphanumeric(scalar) || scalar == U'-' || scalar == U'_')
            result += QString::fromUcs4(&scalar, 1);
        else
            result += u'_';
    }
    // Every input code point adds exactly one character, so only an empty input reaches this
    // branch. Each such call returns a different UUID, so the stem is not stable across calls.
    if (result.isEmpty())
        return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return result;
}

QString uniqueFileStem(const QString &identifier)
{
    const QString safe = safeComponent(identifier);
    // An identifier that is already safe is used unchanged: "abc-1" gives "abc-1".
    if (safe == identifier)
        return safe;
    // "a/b" and "a:b" share a safe form; the hash keeps them apart, and the
    // "." never appears in a safe form, so no plain identifier meets it either.
    const QByteArray digest = QCryptographicHash::hash(identifier.toUtf8(), QCryptographicHash::Sha256);
    // The first eight digest bytes give sixteen hex digits, so "a/b" becomes "a_b." followed by
    // those sixteen digits.
    return safe + u'.' + QString::fromLatin1(digest.left(8).toHex());
}

QString normalizeText(const QString &text)
{
    QString result;
    // Lower-cases before filtering, so "Hello, World!" gives "helloworld". Spaces and punctuation
    // are dropped; marks and digits stay.
    for (char32_t scalar : text.toLower().toUcs4())
        if (isAlphanumeric(scalar))
            result += QString::fromUcs4(&scalar, 1);
    return result;
}

bool isSingleFileName(const QString &name)
{
    // Returns false for an empty name, for either dot name, and for any name containing a forward
    // or backward slash or a NUL character.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

std::optional<QDateTime> numericDate(const QString &trimmed)
{
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Text that is not a number, or that parses to an infinite or NaN value, gives none.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Values below 1e12 are read as seconds and values from 1e12 up as milliseconds. For example,
    // 5e11 stays 5e11 seconds, while 2e12 becomes 2e9 seconds. Both are then turned back into
    // whole milliseconds by rounding.
    const double seconds = value < 1e12 ? value : value / 1000.0;
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

std::optional<QDateTime> internetDate(const QString &trimmed)
{
    // The pattern fixes the shape before Qt parses the text, because Qt::ISODate on its own also
    // accepts forms the pattern excludes, such as fractional seconds or a missing offset. The
    // offset may be written with or without a colon, as in "+02:00" or "+0200".
    static const QRegularExpression pattern(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!pattern.match(trimmed).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(trimmed, Qt::ISODate);
    // The pattern checks only digit counts, so an impossible value such as month 13 passes it and
    // is rejected here because the date is invalid.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QDateTime> localFormatDate(const QString &trimmed)
{
    // Formats are tried from the longest to the shortest, and the first one that parses wins. No
    // time zone is given, so the result is in local time, and the date-only form gives midnight.
    for (const char *format : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        QDateTime date = QDateTime::fromString(trimmed, QString::fromLatin1(format));
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

std::optional<QDateTime> historyDate(const std::optional<QString> &createdTime)
{
    // A missing createdTime becomes empty text before parsing. Numbers are tried first, so a
    // digit-only text is read as seconds or milliseconds and is never tried as a local date.
    const QString text = trimmed(createdTime);
    if (auto date = numericDate(text))
        return date;
    if (auto date = internetDate(text))
        return date;
    return localFormatDate(text);
}

QString trimmed(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}

std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    // Whitespace-only text counts as none as well.
    const QString value = trimmed(text);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace quorril::ConversationMediaText
