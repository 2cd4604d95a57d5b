/*
 * Decodes, re-encodes and interprets the service's description of a generated image. fromJson
 * reads three fields leniently, accepting text or numbers, and three strictly through
 * Json::Reader, which fails the whole record on a wrong type. toJson writes back only the fields
 * that are present. normalizedImageURL and pixelSize validate the stored strings when called, not
 * at decoding time.
 */
#include "ZavuriConversationImageInfo.h"

#include "LossyDecoding.h"
#include "foundation/JsonCoding.h"

namespace quorril {

std::optional<QUrl> ZavuriConversationImageInfo::normalizedImageURL() const
{
    const QString trimmed = imageURL.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode makes text with characters a URL may not contain invalid, instead of
    // percent-encoding them.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // The scheme is compared in lower case, so "HTTPS" and "Http" are accepted too.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    return url;
}

std::optional<ZavuriImagePixelSize> ZavuriConversationImageInfo::pixelSize() const
{
    const QString text = imageSize.value_or(QString()).trimmed().toLower();
    // Lower-casing first lets "1024X1536" split as well. "1024 x 1536" gives the pieces "1024 "
    // and " 1536", whose blanks are trimmed below.
    const QStringList pieces = text.split(u'x', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    qint64 numbers[2];
    for (int i = 0; i < 2; ++i) {
        QStringView piece(pieces[i]);
        while (!piece.isEmpty() && (piece.front() == u' ' || piece.front() == u'\t'))
            piece = piece.mid(1);
        while (!piece.isEmpty() && (piece.back() == u' ' || piece.back() == u'\t'))
            piece.chop(1);
        const auto number = parseStrictInteger(piece);
        // Zero and negative sizes are rejected. Text such as "1024x1536x2" has already failed on
        // the piece count.
        if (!number || *number < 1)
            return std::nullopt;
        numbers[i] = *number;
    }
    return ZavuriImagePixelSize{numbers[0], numbers[1]};
}

std::optional<ZavuriConversationImageInfo> ZavuriConversationImageInfo::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ZavuriConversationImageInfo info;
    // These three accept a string or a number and are none for any other type, so they never fail
    // the record.
    info.userID = decodeLossyString(object, QStringLiteral("userId"));
    info.generatedTime = decodeLossyString(object, QStringLiteral("generatedTime"));
    info.expiresInSeconds = decodeLossyInt(object, QStringLiteral("expiresInSeconds"));
    Json::Reader reader(object);
    info.imageURL = reader.string(QStringLiteral("imageUrl"));
    info.imageType = reader.string(QStringLiteral("imageType"));
    info.imageSize = reader.string(QStringLiteral("imageSize"));
    // Only the three strictly read keys can make the record fail.
    if (reader.failed())
        return std::nullopt;
    return info;
}

QJsonObject ZavuriConversationImageInfo::toJson() const
{
    QJsonObject object;
    if (userID)
        object.insert(QStringLiteral("userId"), *userID);
    if (imageURL)
        object.insert(QStringLiteral("imageUrl"), *imageURL);
    if (generatedTime)
        object.insert(QStringLiteral("generatedTime"), *generatedTime);
    // Written as a JSON number even if it arrived as text, so a round trip can change the key's
    // JSON type.
    if (expiresInSeconds)
        object.insert(QStringLiteral("expiresInSeconds"), *expiresInSeconds);
    if (imageType)
        object.insert(QStringLiteral("imageType"), *imageType);
    if (imageSize)
        object.insert(QStringLiteral("imageSize"), *imageSize);
    return object;
}

} // namespace quorril
