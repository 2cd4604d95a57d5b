/*
 * Encodes and decodes the chat service's wire messages. This covers the connection request with
 * its device-id header, the listen and abort JSON texts, numbered voice packets, and the split of
 * incoming frames into speech and text. Text counts as valid only when it is strict UTF-8.
 */
#include "TextChatWireFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QtEndian>

namespace quorril::TextChatWireFormat {

std::optional<QNetworkRequest> makeRequest(const TextChatWebSocketConfiguration &configuration,
                                           const QString &deviceIMEI)
{
    // Surrounding whitespace is removed. A blank identity, or one with a control character such as
    // a line break, never reaches the header.
    const QString identity = deviceIMEI.trimmed();
    if (identity.isEmpty())
        return std::nullopt;
    for (const QChar c : identity) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    QNetworkRequest request(configuration.endpoint);
    // Qt's transfer timeout uses the same limit as the response timeout.
    request.setTransferTimeout(int(configuration.responseTimeout.count()));
    request.setRawHeader("device-id", identity.toUtf8());
    return request;
}

namespace {
// A JSON string literal for `text`.
QString jsonString(const QString &text)
{
    // Serialises a one-element array and strips the brackets. For example, a"b becomes ["a\"b"],
    // which yields the quoted, escaped "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

bool isWellFormedUnicode(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            // A high surrogate must be followed by a low one; a low surrogate on its own fails
            // below.
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}
} // namespace

std::optional<QString> questionText(const QString &question)
{
    // A lone surrogate has no UTF-8 form; it would be replaced silently.
    if (!isWellFormedUnicode(question))
        return std::nullopt;
    // Members in the order the service documents: type, state, text.
    return QStringLiteral("{\"type\":\"listen\",\"state\":2,\"text\":%1}").arg(jsonString(question));
}

QString abortText()
{
    return QStringLiteral("{\"type\":\"abort\"}");
}

QList<QByteArray> voicePackets(const QByteArray &recording, qsizetype chunkSize)
{
    if (recording.isEmpty() || chunkSize <= 0)
        return {};
    // Ceiling division: a 2500-byte recording in 1000-byte chunks gives 3 packets carrying 1000,
    // 1000 and 500 bytes.
    const qsizetype count = (recording.size() + chunkSize - 1) / chunkSize;
    if (count > kMaxVoicePackets)
        return {};
    QList<QByteArray> packets;
    packets.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype offset = i * chunkSize;
        const qsizetype length = std::min(chunkSize, recording.size() - offset);
        QByteArray packet(4 + length, Qt::Uninitialized);
        // Each packet starts with a 4-byte header, the packet count and then the packet's index,
        // both as big-endian 16-bit values.
        qToBigEndian<quint16>(quint16(count), packet.data());
        qToBigEndian<quint16>(quint16(i), packet.data() + 2);
        memcpy(packet.data() + 4, recording.constData() + offset, size_t(length));
        packets.append(packet);
    }
    return packets;
}

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    // A stateless decoder flags any invalid or truncated sequence, instead of carrying it into a
    // later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {
bool isJsonLikeText(QByteArrayView bytes)
{
    // Text means a leading '{' with the whole payload valid UTF-8. Nothing further of the JSON is
    // checked here.
    if (bytes.isEmpty() || bytes.front() != '{')
        return false;
    return strictUtf8(bytes).has_value();
}
} // namespace

std::optional<QByteArray> audioFrame(const TextChatFrame &frame)
{
    // Text frames and empty binary frames are never speech.
    if (frame.type == TextChatFrame::Type::text || frame.data.isEmpty())
        return std::nullopt;
    const QByteArrayView bytes(frame.data);
    if (isJsonLikeText(bytes))
        return std::nullopt;
    // A binary frame holding JSON-like text after a leading 0x01 byte is also treated as text, not
    // speech.
    if (bytes.front() == '\x01' && isJsonLikeText(bytes.sliced(1)))
        return std::nullopt;
    return frame.data;
}

std::optional<QString> textFrame(const TextChatFrame &frame)
{
    // Text frames are passed through unchanged.
    if (frame.type == TextChatFrame::Type::text)
        return frame.text;
    const QByteArrayView bytes(frame.data);
    if (isJsonLikeText(bytes))
        return strictUtf8(bytes);
    // The leading 0x01 byte is dropped, and the rest is accepted only as strict UTF-8.
    if (!bytes.isEmpty() && bytes.front() == '\x01')
        return strictUtf8(bytes.sliced(1));
    return std::nullopt;
}

} // namespace quorril::TextChatWireFormat
