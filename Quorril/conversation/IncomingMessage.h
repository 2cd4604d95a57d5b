#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorril {

// One JSON message from the chat service.
struct IncomingMessage {
    QString type;
    QString state; // a string as is, an integer as decimal text, else empty
    QString text;  // empty when absent or null
    std::optional<QString> chatItemID;
    std::optional<QString> iotName;
    std::optional<QString> iotMethod;

    // The service names the exchange under any of these keys; the first that
    // qualifies wins.
    static const QStringList &identifierKeys();

    // None when the text is not a JSON object, "type" is not a string, or
    // "text", "name" or "method" hold something other than a string or null.
    static std::optional<IncomingMessage> decode(const QString &json);
    static std::optional<IncomingMessage> decode(const QJsonObject &object);

    // The first key holding a string that is not blank (returned untrimmed) or
    // a 64-bit integer (returned as decimal text).
    static std::optional<QString> decodeIdentifier(const QJsonObject &object, const QStringList &keys);

    bool operator==(const IncomingMessage &) const = default;
};

} // namespace quorril
