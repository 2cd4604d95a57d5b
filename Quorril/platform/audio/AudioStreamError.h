#pragma once

#include <QString>

#include <exception>

namespace quorril {

// Why streamed remote audio failed.
class AudioStreamError : public std::exception {
public:
    enum class Kind {
        invalidResponse, // not HTTP, status outside 200-299, or no positive length
        audioTooLarge,   // longer than the header fields or the memory cap allow
        unsupportedAddress, // not an http(s) address
        transport,       // the network failed or timed out
        cancelled,       // the download was cancelled
        emptyResponse,   // nothing playable arrived
        invalidPCMData,  // a chunk could not be made into audio
        invalidMediaData, // no decodable audio in the file
        outputFailed,    // the audio output could not be started
        rangeReleased,   // the bytes asked for were handed out before and let go
        bufferingTimedOut, // 30 seconds were not buffered in time
    };

    AudioStreamError(Kind kind = Kind::cancelled, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind kind() const { return m_kind; }
    QString detail() const { return m_detail; }
    QString kindName() const
    {
        static const char *const names[] = {"invalidResponse", "audioTooLarge", "unsupportedAddress", "transport",
                                            "cancelled", "emptyResponse", "invalidPCMData", "invalidMediaData",
                                            "outputFailed", "rangeReleased", "bufferingTimedOut"};
        return QString::fromLatin1(names[int(m_kind)]);
    }
    // For log lines: the kind's name, and the detail unless it may hold the
    // address (network errors name the address with its signed query).
    QString logText() const
    {
        const QString name = kindName();
        return m_kind == Kind::transport || m_detail.isEmpty() ? name : name + QStringLiteral(": ") + m_detail;
    }
    const char *what() const noexcept override { return "audio stream failed"; }
    bool operator==(const AudioStreamError &other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace quorril
