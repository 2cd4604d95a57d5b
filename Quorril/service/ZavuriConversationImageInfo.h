#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <optional>

namespace quorril {

struct ZavuriImagePixelSize {
    qint64 width = 0;
    qint64 height = 0;
    bool operator==(const ZavuriImagePixelSize &) const = default;
};

// The service's description of one generated image. JSON keys match the
// field names except "userId" and "imageUrl".
struct ZavuriConversationImageInfo {
    std::optional<QString> userID;
    std::optional<QString> imageURL;
    std::optional<QString> generatedTime;
    std::optional<qint64> expiresInSeconds;
    std::optional<QString> imageType;
    std::optional<QString> imageSize;

    // The download address when it is an http(s) URL, else none.
    std::optional<QUrl> normalizedImageURL() const;
    // Width and height from imageSize ("1024x1536"), else none.
    std::optional<ZavuriImagePixelSize> pixelSize() const;

    // None when the value is not an object or a strictly typed key holds
    // another JSON type.
    static std::optional<ZavuriConversationImageInfo> fromJson(const QJsonValue &value);
    // Absent fields are left out.
    QJsonObject toJson() const;

    bool operator==(const ZavuriConversationImageInfo &) const = default;
};

} // namespace quorril
