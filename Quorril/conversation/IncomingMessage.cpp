/*
 * Turns one JSON message from the chat service into an IncomingMessage. "type" is required, and
 * text, name and method are optional strings read through a reader that records failures. State
 * may be a string or an exact integer, and the chat item ID is looked up under several spellings
 * in a fixed order.
 */
#include "IncomingMessage.h"

#include "foundation/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace quorril {

const QStringList &IncomingMessage::identifierKeys()
{
    // The order decides ties: a message with both "chatId" and "id" takes "chatId".
    static const QStringList keys{QStringLiteral("chatId"),     QStringLiteral("chat_id"),
                                  QStringLiteral("sessionItemId"), QStringLiteral("session_item_id"),
                                  QStringLiteral("messageId"),  QStringLiteral("message_id"),
                                  QStringLiteral("id")};
    return keys;
}

std::optional<IncomingMessage> IncomingMessage::decode(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Malformed JSON, or a top level that is an array or scalar, gives none.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return decode(document.object());
}

std::optional<IncomingMessage> IncomingMessage::decode(const QJsonObject &object)
{
    Json::Reader reader(object);
    IncomingMessage message;
    message.type = reader.requireString(QStringLiteral("type"));
    message.text = reader.string(QStringLiteral("text")).value_or(QString());
    message.iotName = reader.string(QStringLiteral("name"));
    message.iotMethod = reader.string(QStringLiteral("method"));
    // Failures are checked once, after all the reads.
    if (reader.failed())
        return std::nullopt;

    const QJsonValue state = object.value(QStringLiteral("state"));
    if (state.isString())
        message.state = state.toString();
    else if (const auto integer = Json::exactInteger(state))
        message.state = QString::number(*integer);
    message.chatItemID = decodeIdentifier(object, identifierKeys());
    return message;
}

std::optional<QString> IncomingMessage::decodeIdentifier(const QJsonObject &object, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QJsonValue value = object.value(key);
        // A blank string is skipped and the search goes on: {"chatId":" ","id":7} gives "7".
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString();
        if (const auto integer = Json::exactInteger(value))
            return QString::number(*integer);
    }
    return std::nullopt;
}

} // namespace quorril
