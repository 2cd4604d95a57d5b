/*
 * Gives chat events value equality, names the socket errors and prints events for debugging.
 * Equality first compares the kind and then only the payload that kind carries. So two started
 * events with different leftover text still compare equal.
 */
#include "TextChatSocketEvent.h"

namespace quorril {

bool TextChatSocketEvent::operator==(const TextChatSocketEvent &other) const
{
    if (kind != other.kind)
        return false;
    // Each kind compares only its own payload field. An audio event never compares text, and the
    // three marker kinds compare nothing beyond the kind.
    switch (kind) {
    case Kind::transcription:
    case Kind::text:
    case Kind::chatItemID:
        return text == other.text;
    case Kind::audio:
        return audio == other.audio;
    case Kind::zavuriImageGeneration:
        return imageKind == other.imageKind && imageMethod == other.imageMethod;
    case Kind::started:
    case Kind::finished:
    case Kind::drained:
        return true;
    }
    // Reached only for a kind value outside the enumerators, which then counts as equal once the
    // kinds match.
    return true;
}

QString debugName(TextChatSocketError error)
{
    switch (error) {
    case TextChatSocketError::missingDeviceIMEI: return QStringLiteral("missingDeviceIMEI");
    case TextChatSocketError::connectionFailed: return QStringLiteral("connectionFailed");
    case TextChatSocketError::responseTimedOut: return QStringLiteral("responseTimedOut");
    case TextChatSocketError::invalidResponse: return QStringLiteral("invalidResponse");
    case TextChatSocketError::serverRejected: return QStringLiteral("serverRejected");
    case TextChatSocketError::responseInterrupted: return QStringLiteral("responseInterrupted");
    }
    // An out-of-range error value has no name and prints as an empty string.
    return {};
}

QDebug operator<<(QDebug debug, const TextChatSocketEvent &event)
{
    // Restores the caller's spacing mode when the saver goes out of scope, so nospace below does
    // not leak into later output.
    QDebugStateSaver saver(debug);
    debug.nospace();
    using Kind = TextChatSocketEvent::Kind;
    switch (event.kind) {
    case Kind::transcription: debug << "transcription(" << event.text << ')'; break;
    case Kind::text: debug << "text(" << event.text << ')'; break;
    // Only the byte count is printed, never the PCM itself.
    case Kind::audio: debug << "audio(" << event.audio.size() << " bytes)"; break;
    case Kind::chatItemID: debug << "chatItemID(" << event.text << ')'; break;
    case Kind::zavuriImageGeneration:
        debug << "zavuriImageGeneration(" << rawValue(event.imageKind) << ", " << rawValue(event.imageMethod) << ')';
        break;
    case Kind::started: debug << "started"; break;
    case Kind::finished: debug << "finished"; break;
    case Kind::drained: debug << "drained"; break;
    }
    return debug;
}

} // namespace quorril
