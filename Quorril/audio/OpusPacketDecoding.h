#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <exception>

namespace quorril {

// Why a packet could not be decoded. Carries the codec's own code and text;
// nothing in the program shows these to the user.
class OpusDecodingError : public std::exception {
public:
    enum class Kind { decoderCreationFailed, decodingFailed, packetTooLarge };

    static OpusDecodingError decoderCreationFailed(int32_t code, QString message)
    {
        return {Kind::decoderCreationFailed, code, std::move(message)};
    }
    static OpusDecodingError decodingFailed(int32_t code, QString message)
    {
        return {Kind::decodingFailed, code, std::move(message)};
    }
    static OpusDecodingError packetTooLarge() { return {Kind::packetTooLarge, 0, {}}; }

    Kind kind() const { return m_kind; }
    int32_t code() const { return m_code; }
    QString message() const { return m_message; }
    const char *what() const noexcept override { return "Opus decoding failed"; }

    bool operator==(const OpusDecodingError &other) const
    {
        return m_kind == other.m_kind && m_code == other.m_code && m_message == other.m_message;
    }

private:
    OpusDecodingError(Kind kind, int32_t code, QString message)
        : m_kind(kind), m_code(code), m_message(std::move(message))
    {
    }
    Kind m_kind;
    int32_t m_code;
    QString m_message;
};

// Decodes the chat service's Opus packets (24 kHz mono) into 16-bit PCM, one
// decoder state per stream. Safe to call from any thread.
class OpusPacketDecoding {
public:
    virtual ~OpusPacketDecoding() = default;

    // The packet's PCM (2 bytes per sample, native order). Throws OpusDecodingError.
    virtual QByteArray decode(QByteArrayView packet, const QUuid &streamID) = 0;
    // Ends the stream; its decoder is reset and kept for a later stream.
    virtual void finishStream(const QUuid &streamID) = 0;
};

} // namespace quorril
