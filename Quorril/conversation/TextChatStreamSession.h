#pragma once

#include "IncomingMessage.h"
#include "TextChatSocketEvent.h"

#include <QList>

namespace quorril {

// What one decoded message means for its request.
struct TextChatInterpretation {
    QList<TextChatSocketEvent> events;
    bool rejected = false;       // an error message: the request fails with serverRejected
    bool reachedStreamRule = false; // the message went through the session (a stop may have ended the reply)
};

// The per-request stream state: turns tts notices and speech into started,
// sentence and finished events.
class TextChatStreamSession {
public:
    bool hasStarted() const { return m_hasStarted; }
    bool hasFinished() const { return m_hasFinished; }

    QList<TextChatSocketEvent> consume(const QString &type, const QString &state, const QString &text);
    QList<TextChatSocketEvent> consumeAudio(const QByteArray &pcm);

    // Image notices, errors, transcriptions, identifiers and tts notices, in
    // that order of precedence.
    TextChatInterpretation interpret(const IncomingMessage &message);

private:
    bool m_hasStarted = false;
    bool m_hasFinished = false;
};

} // namespace quorril
