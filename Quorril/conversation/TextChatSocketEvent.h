#pragma once

#include "service/ZavuriConversationImageKind.h"

#include <QByteArray>
#include <QDebug>
#include <QString>

#include <exception>

namespace quorril {

// What one chat request reports to its caller, in arrival order.
struct TextChatSocketEvent {
    enum class Kind { transcription, text, audio, chatItemID, zavuriImageGeneration, started, finished, drained };

    Kind kind = Kind::drained;
    QString text;        // transcription, text, chatItemID
    QByteArray audio;    // decoded 24 kHz mono 16-bit PCM
    ZavuriConversationImageKind imageKind = ZavuriConversationImageKind::dailyPersonalFortune;
    ZavuriImageGenerationMethod imageMethod = ZavuriImageGenerationMethod::started;

    static TextChatSocketEvent transcription(const QString &text) { return withText(Kind::transcription, text); }
    static TextChatSocketEvent sentence(const QString &text) { return withText(Kind::text, text); }
    static TextChatSocketEvent pcm(const QByteArray &pcm)
    {
        TextChatSocketEvent event = of(Kind::audio);
        event.audio = pcm;
        return event;
    }
    static TextChatSocketEvent chatItem(const QString &id) { return withText(Kind::chatItemID, id); }
    static TextChatSocketEvent imageGeneration(ZavuriConversationImageKind kind, ZavuriImageGenerationMethod method)
    {
        TextChatSocketEvent event = of(Kind::zavuriImageGeneration);
        event.imageKind = kind;
        event.imageMethod = method;
        return event;
    }
    static TextChatSocketEvent started() { return of(Kind::started); }
    static TextChatSocketEvent finished() { return of(Kind::finished); }
    static TextChatSocketEvent drained() { return of(Kind::drained); }

    // Only the payload of the event's own kind takes part.
    bool operator==(const TextChatSocketEvent &other) const;

private:
    static TextChatSocketEvent of(Kind kind)
    {
        TextChatSocketEvent event;
        event.kind = kind;
        return event;
    }
    static TextChatSocketEvent withText(Kind kind, const QString &text)
    {
        TextChatSocketEvent event = of(kind);
        event.text = text;
        return event;
    }
};

// Why a chat request failed.
enum class TextChatSocketError {
    missingDeviceIMEI,
    connectionFailed,
    responseTimedOut,
    invalidResponse,
    serverRejected,
    responseInterrupted,
};

QString debugName(TextChatSocketError error);

// Thrown by a chat request that failed.
class TextChatSocketException : public std::exception {
public:
    explicit TextChatSocketException(TextChatSocketError error) : m_error(error) {}
    TextChatSocketError error() const { return m_error; }
    const char *what() const noexcept override { return "chat request failed"; }

private:
    TextChatSocketError m_error;
};

// Thrown by a chat request whose caller cancelled it; callers treat it as silent.
class TextChatCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "chat request cancelled"; }
};

QDebug operator<<(QDebug debug, const TextChatSocketEvent &event);

} // namespace quorril
