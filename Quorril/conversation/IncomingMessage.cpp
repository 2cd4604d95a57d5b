#include "IncomingMessage.h"

#include <QJsonDocument>
#include <QJsonValue>

#include <limits>

namespace quorril {

namespace {

// The value as a 64-bit integer when the JSON number holds one exactly.
std::optional<qint64> exactInt64(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 a = value.toInteger(std::numeric_limits<qint64>::min());
    const qint64 b = value.toInteger(std::numeric_limits<qint64>::max());
    if (a != b)
        return std::nullopt;
    return a;
}

// Absent and null give the empty text; a string itself; anything else fails.
bool optionalString(const QJsonObject &object, const QString &key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

} // namespace

const QStringList &IncomingMessage::identifierKeys()
{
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
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return decode(document.object());
}

std::optional<IncomingMessage> IncomingMessage::decode(const QJsonObject &object)
{
    IncomingMessage message;
    const QJsonValue type = object.value(QStringLiteral("type"));
    if (!type.isString())
        return std::nullopt;
    message.type = type.toString();

    const QJsonValue state = object.value(QStringLiteral("state"));
    if (state.isString())
        message.state = state.toString();
    else if (const auto integer = exactInt64(state))
        message.state = QString::number(*integer);

    std::optional<QString> text;
    if (!optionalString(object, QStringLiteral("text"), text)
        || !optionalString(object, QStringLiteral("name"), message.iotName)
        || !optionalString(object, QStringLiteral("method"), message.iotMethod))
        return std::nullopt;
    message.text = text.value_or(QString());
    message.chatItemID = decodeIdentifier(object, identifierKeys());
    return message;
}

std::optional<QString> IncomingMessage::decodeIdentifier(const QJsonObject &object, const QStringList &keys)
{
    for (const QString &key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isString() && !value.toString().trimmed().isEmpty())
            return value.toString();
        if (const auto integer = exactInt64(value))
            return QString::number(*integer);
    }
    return std::nullopt;
}

} // namespace quorril
