#pragma once

#include "TextChatWebSocketConfiguration.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QString>

#include <optional>

namespace quorril {

// One frame as the socket delivered it.
struct TextChatFrame {
    enum class Type { text, binary };
    Type type = Type::text;
    QString text;    // text frames
    QByteArray data; // binary frames

    static TextChatFrame textFrame(const QString &text) { return {Type::text, text, {}}; }
    static TextChatFrame binaryFrame(const QByteArray &data) { return {Type::binary, {}, data}; }
};

// What travels over the chat socket, without any input or output.
namespace TextChatWireFormat {

inline constexpr auto kHeartbeat = "Tamberly_Heartbeat_Response";
inline constexpr qsizetype kVoiceChunkSize = 32768;
inline constexpr qsizetype kMaxVoicePackets = 65535;

// The opening request: the endpoint with the trimmed identity as the
// "device-id" header. None when the identity is blank, or when it holds
// control characters that could break out of the header line.
std::optional<QNetworkRequest> makeRequest(const TextChatWebSocketConfiguration &configuration,
                                           const QString &deviceIMEI);

// {"type":"listen","state":2,"text":question}, compact; none when the
// question is not well-formed Unicode.
std::optional<QString> questionText(const QString &question);
// {"type":"abort"}
QString abortText();

// The recording cut into chunks behind a 4-byte header (count, index, both
// big-endian 16-bit). Empty for an empty recording, a chunk size of 0 or less,
// or more than 65,535 packets.
QList<QByteArray> voicePackets(const QByteArray &recording, qsizetype chunkSize = kVoiceChunkSize);

// The Opus packet when the frame is speech.
std::optional<QByteArray> audioFrame(const TextChatFrame &frame);
// The frame's text when it is not speech and carries text.
std::optional<QString> textFrame(const TextChatFrame &frame);

// The bytes as text when they are strictly valid UTF-8.
std::optional<QString> strictUtf8(QByteArrayView bytes);

} // namespace TextChatWireFormat
} // namespace quorril
