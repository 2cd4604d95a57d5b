/*
 * Turns decoded service messages into ordered chat events for one request, using two flags:
 * whether the reply has started and whether it has finished. interpret applies a fixed precedence
 * and hands tts notices to consume, while decoded speech goes through consumeAudio. Every emission
 * of started is guarded by the started flag and then sets it, so it appears at most once. After a
 * stop, tts notices yield nothing, but speech still passes through.
 */
#include "TextChatStreamSession.h"

namespace quorril {

QList<TextChatSocketEvent> TextChatStreamSession::consume(const QString &type, const QString &state,
                                                          const QString &text)
{
    // Any non-tts type, and any unrecognised state below, yields an empty list without touching
    // the flags.
    if (type != QLatin1String("tts"))
        return {};
    QList<TextChatSocketEvent> events;
    if (state == QLatin1String("start")) {
        // A repeated start, or a start after stop, is dropped.
        if (m_hasStarted || m_hasFinished)
            return {};
        m_hasStarted = true;
        events.append(TextChatSocketEvent::started());
    } else if (state == QLatin1String("sentence_start")) {
        if (m_hasFinished)
            return {};
        // A sentence arriving before any start synthesises the started event first. For example,
        // sentence_start "Hi" on a fresh session yields started, then text("Hi").
        if (!m_hasStarted) {
            m_hasStarted = true;
            events.append(TextChatSocketEvent::started());
        }
        // An empty sentence still marks the reply as started but adds no text event.
        if (!text.isEmpty())
            events.append(TextChatSocketEvent::sentence(text));
    } else if (state == QLatin1String("stop")) {
        if (m_hasFinished)
            return {};
        // Setting started as well keeps later speech from emitting a started event after finished.
        m_hasStarted = true;
        m_hasFinished = true;
        events.append(TextChatSocketEvent::finished());
    }
    return events;
}

QList<TextChatSocketEvent> TextChatStreamSession::consumeAudio(const QByteArray &pcm)
{
    // Empty PCM yields nothing, not even started.
    if (pcm.isEmpty())
        return {};
    QList<TextChatSocketEvent> events;
    if (!m_hasStarted) {
        m_hasStarted = true;
        events.append(TextChatSocketEvent::started());
    }
    // Trailing speech still counts after the text has stopped.
    events.append(TextChatSocketEvent::pcm(pcm));
    return events;
}

TextChatInterpretation TextChatStreamSession::interpret(const IncomingMessage &message)
{
    TextChatInterpretation result;
    // Only an iot message whose name and method both map to known values becomes an image event.
    // Otherwise it falls through to the rules below.
    if (message.type == QLatin1String("iot") && message.iotName && message.iotMethod) {
        const auto kind = zavuriConversationImageKind(*message.iotName);
        const auto method = zavuriImageGenerationMethod(*message.iotMethod);
        if (kind && method) {
            result.events.append(TextChatSocketEvent::imageGeneration(*kind, *method));
            return result;
        }
    }
    // An error produces no events; the caller turns rejected into a failure.
    if (message.state == QLatin1String("error") || message.type == QLatin1String("error")
        || message.type == QLatin1String("stt_error")) {
        result.rejected = true;
        return result;
    }
    // Transcriptions never reach the session, so they neither start nor finish the reply.
    if (message.type == QLatin1String("stt")) {
        if (!message.text.isEmpty())
            result.events.append(TextChatSocketEvent::transcription(message.text));
        return result;
    }
    // Set for every message that gets this far, even when consume then yields nothing or the stop
    // below is ignored.
    result.reachedStreamRule = true;
    // The chat item identifier is reported before any tts events from the same message.
    if (message.chatItemID)
        result.events.append(TextChatSocketEvent::chatItem(*message.chatItemID));
    // A stop before anything started is ignored and leaves the session as it was.
    if (message.type == QLatin1String("tts") && message.state == QLatin1String("stop") && !m_hasStarted)
        return result;
    result.events.append(consume(message.type, message.state, message.text));
    return result;
}

} // namespace quorril
