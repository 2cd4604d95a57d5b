/*
 * Runs chat requests over a WebSocket per request. perform checks the identity and endpoint, then
 * opens and registers a channel. exchange sends the question or voice packets, then loops on
 * receiveNext until the reply drains, fails or times out; perform then always cleans up before
 * rethrowing. handleFrame feeds speech and messages through the request's TextChatStreamSession
 * and records when the reply stopped, which switches exchange from the response timeout to drain
 * timing. RequestState lives on perform's frame and is passed by reference; m_activeSocket is the
 * newest request's socket, m_openSockets every request's.
 */
#include "TextChatWebSocketClient.h"

#include "ConversationLog.h"
#include "TextChatSocketChannel.h"
#include "TextChatStreamSession.h"
#include "TextChatWireFormat.h"
#include "audio/SharedOpusDecoder.h"
#include "foundation/Clock.h"
#include "foundation/FoundationLog.h"
#include "foundation/ServiceEndpoints.h"

#include <algorithm>

namespace quorril {

using std::chrono::milliseconds;
using CloseCode = QWebSocketProtocol::CloseCode;

namespace {
// Negative when `to` lies before `from`.
milliseconds between(const QDateTime &from, const QDateTime &to)
{
    return milliseconds(from.msecsTo(to));
}
} // namespace

// One request's shared state. The QPointer to the client lets each step detect that the client was
// destroyed while it was suspended.
struct TextChatWebSocketClient::RequestState {
    QPointer<TextChatWebSocketClient> self;
    QPointer<TextChatSocketChannel> channel;
    QUuid streamID;
    TextChatEventHandler onEvent;
    CancellationToken token;

    TextChatStreamSession session;
    std::optional<QDateTime> stopTime;
    std::optional<QDateTime> lastSpeechTime;
    std::optional<QDateTime> imageDeadline;
    std::optional<ZavuriConversationImageKind> imageKind;
    bool imageResolved = false;

    // True from an image started notice until a later notice for the image arrives.
    bool imageAwaited() const { return imageKind.has_value() && !imageResolved; }

    // A client released mid-request leaves its requests to end quietly.
    void ensureAlive() const
    {
        if (!self)
            throw TextChatCancelled();
    }
};

// Uses the production configuration, the shared Opus decoder and the system clock.
TextChatWebSocketClient::TextChatWebSocketClient(QObject *parent)
    : TextChatWebSocketClient(TextChatWebSocketConfiguration::production(), SharedOpusDecoder::shared(),
                              Clock::system(), parent)
{
}

TextChatWebSocketClient::TextChatWebSocketClient(TextChatWebSocketConfiguration configuration,
                                                 OpusPacketDecoding &opusDecoder, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_opusDecoder(opusDecoder)
    , m_clock(clock)
{
}

TextChatWebSocketClient::~TextChatWebSocketClient()
{
    // Requests still under way wake up, find the client gone and end as cancelled,
    // instead of waiting on their sockets for ever.
    cancelActiveRequest();
}

QCoro::Task<void> TextChatWebSocketClient::sendText(QString text, QString deviceIMEI, TextChatEventHandler onEvent,
                                                    CancellationToken token)
{
    // Text with a lone surrogate fails here, before any socket is opened.
    const auto question = TextChatWireFormat::questionText(text);
    if (!question)
        throw TextChatSocketException(TextChatSocketError::invalidResponse);
    co_await perform(*question, std::move(deviceIMEI), std::move(onEvent), std::move(token));
}

QCoro::Task<void> TextChatWebSocketClient::sendVoice(QByteArray recording, QString deviceIMEI,
                                                     TextChatEventHandler onEvent, CancellationToken token)
{
    // An empty recording, or one needing more packets than allowed, yields no packets and fails
    // before connecting.
    QList<QByteArray> packets = TextChatWireFormat::voicePackets(recording);
    if (packets.isEmpty())
        throw TextChatSocketException(TextChatSocketError::invalidResponse);
    co_await perform(std::move(packets), std::move(deviceIMEI), std::move(onEvent), std::move(token));
}

QCoro::Task<void> TextChatWebSocketClient::abortActiveRequest()
{
    // Taken as a local so a newer request replacing m_activeSocket during the suspended send does
    // not redirect the abort.
    QPointer<TextChatSocketChannel> socket = m_activeSocket;
    if (!socket)
        co_return;
    try {
        co_await send(socket, QVariant(TextChatWireFormat::abortText()), {});
    } catch (const std::exception &) {
        // An abort that cannot be sent changes nothing for the request.
    }
}

void TextChatWebSocketClient::cancelActiveRequest()
{
    // The snapshot is cleared first, so the loop walks a copy that later removals from
    // m_openSockets cannot disturb.
    const auto sockets = m_openSockets;
    m_openSockets.clear();
    m_activeSocket.clear();
    for (const auto &socket : sockets) {
        if (socket)
            socket->close(CloseCode::CloseCodeGoingAway);
    }
}

// Closes only the newest socket. Draining requests keep theirs, and the closed request sees the
// failure at its next wait.
void TextChatWebSocketClient::cancelCurrentRequest()
{
    QPointer<TextChatSocketChannel> socket = m_activeSocket;
    m_activeSocket.clear();
    if (socket)
        socket->close(CloseCode::CloseCodeGoingAway);
}

QCoro::Task<void> TextChatWebSocketClient::perform(OutgoingRequest request, QString deviceIMEI,
                                                   TextChatEventHandler onEvent, CancellationToken token)
{
    // Fails for a blank identity, or one containing a control character.
    const auto networkRequest = TextChatWireFormat::makeRequest(m_configuration, deviceIMEI);
    if (!networkRequest)
        throw TextChatSocketException(TextChatSocketError::missingDeviceIMEI);
    // Plain ws only towards this machine; anything else must be wss.
    const QString address = loggableAddress(m_configuration.endpoint);
    if (!ServiceEndpoints::isAllowed(m_configuration.endpoint)) {
        qCWarning(lcConversation).noquote() << "chat address refused (plain ws off this machine):" << address;
        throw TextChatSocketException(TextChatSocketError::connectionFailed);
    }

    // The channel is owned here, and every other holder uses a QPointer that turns null once it is
    // deleted.
    auto channel = std::make_unique<TextChatSocketChannel>();
    // The socket key is separate from streamID, which instead keys the decoder's per-stream state.
    const QUuid socketKey = QUuid::createUuid();
    RequestState state;
    state.self = this;
    state.channel = channel.get();
    state.streamID = QUuid::createUuid();
    state.onEvent = std::move(onEvent);
    state.token = std::move(token);

    // Starting a request closes the previous active one. That request then ends as
    // responseInterrupted or connectionFailed, depending on whether its reply had started.
    if (m_activeSocket)
        m_activeSocket->close(CloseCode::CloseCodeGoingAway);
    m_activeSocket = channel.get();
    m_openSockets.insert(socketKey, channel.get());
    channel->open(*networkRequest);

    // Taken before suspending so the decoder can still be released below, even if the client was
    // destroyed meanwhile.
    OpusPacketDecoding &decoder = m_opusDecoder;
    // Failures are held so the clean-up below runs exactly once for every outcome before the
    // rethrow.
    std::exception_ptr failure;
    try {
        co_await exchange(state, std::move(request));
    } catch (const TextChatSocketException &error) {
        // Only socket errors are logged; cancellation and other exceptions pass silently.
        qCWarning(lcConversation).noquote() << "chat request to" << address << "failed:" << debugName(error.error());
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }

    decoder.finishStream(state.streamID);
    channel->close(CloseCode::CloseCodeNormal);
    // Client members are touched only while the client still exists.
    if (state.self) {
        if (m_activeSocket == channel.get())
            m_activeSocket.clear();
        m_openSockets.remove(socketKey);
    }
    // The socket may still be finishing its closing handshake.
    channel.release()->deleteLater();
    // The stored exception, socket error or cancellation, reaches the caller only after clean-up.
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> TextChatWebSocketClient::exchange(RequestState &state, OutgoingRequest request)
{
    Clock &clock = m_clock;
    const milliseconds responseTimeout = m_configuration.responseTimeout;

    // Voice packets are sent one by one, and cancellation is checked before each packet.
    if (const auto *text = std::get_if<QString>(&request)) {
        co_await send(state.channel, QVariant(*text), state.token);
        state.ensureAlive();
    } else {
        for (const QByteArray &packet : std::get<QList<QByteArray>>(request)) {
            if (state.token.isCancelled())
                throw TextChatCancelled();
            co_await send(state.channel, QVariant(packet), state.token);
            state.ensureAlive();
        }
    }

    for (;;) {
        if (state.token.isCancelled())
            throw TextChatCancelled();

        // Until the reply stops, each wait is the full response timeout, so any frame, a heartbeat
        // included, restarts it.
        milliseconds wait = responseTimeout;
        if (state.stopTime) {
            const QDateTime now = clock.now();
            const milliseconds sinceStop = between(*state.stopTime, now);
            // Without speech, the quiet gap is measured from the stop. Speech that arrived before
            // the stop makes the gap at least as long as sinceStop.
            const milliseconds sinceLast = between(state.lastSpeechTime.value_or(*state.stopTime), now);
            // While an announced image is awaited, the drain rules are suspended until its
            // deadline.
            if (state.imageAwaited()) {
                if (state.imageDeadline && now >= *state.imageDeadline) {
                    deliver(state, TextChatSocketEvent::imageGeneration(*state.imageKind,
                                                                        ZavuriImageGenerationMethod::failed));
                    deliver(state, TextChatSocketEvent::drained());
                    co_return;
                }
            } else if (sinceStop >= kDrainMaximum || (sinceStop >= kDrainMinimum && sinceLast >= kDrainQuietGap)) {
                deliver(state, TextChatSocketEvent::drained());
                co_return;
            }
            if (state.imageAwaited() && state.imageDeadline) {
                // The next wake is at the image deadline, where the check above reports failure.
                wait = std::max(kShortestWait, between(now, *state.imageDeadline));
            } else {
                // Example: with sinceStop 300 ms and sinceLast 100 ms, the wait is min(7700,
                // max(700, 400)) = 700 ms. Never less than kShortestWait.
                wait = std::max(kShortestWait, std::min(kDrainMaximum - sinceStop,
                                                        std::max(kDrainMinimum - sinceStop, kDrainQuietGap - sinceLast)));
            }
        }

        const Received received = co_await receiveNext(state, wait);
        switch (received) {
        case Received::timedOut:
            // Before the stop, a timeout is a failure; after it, a timeout is the normal end.
            if (!state.stopTime)
                throw TextChatSocketException(TextChatSocketError::responseTimedOut);
            if (state.imageAwaited())
                deliver(state, TextChatSocketEvent::imageGeneration(*state.imageKind, ZavuriImageGenerationMethod::failed));
            deliver(state, TextChatSocketEvent::drained());
            co_return;
        case Received::socketFailed:
            // An oversized incoming frame counts as a malformed response rather than a lost
            // connection.
            if (state.channel->receivedTooMuch())
                throw TextChatSocketException(TextChatSocketError::invalidResponse);
            // An image still awaited will never be announced now: say so, as
            // the deadline would, so the caller does not wait for it in vain.
            if (state.imageAwaited())
                deliver(state, TextChatSocketEvent::imageGeneration(*state.imageKind, ZavuriImageGenerationMethod::failed));
            if (state.stopTime) {
                deliver(state, TextChatSocketEvent::drained());
                co_return;
            }
            // A lost socket mid-reply is an interruption; before any reply, it is a connection
            // failure.
            throw TextChatSocketException(state.session.hasStarted() ? TextChatSocketError::responseInterrupted
                                                                     : TextChatSocketError::connectionFailed);
        case Received::frame:
            handleFrame(state, state.channel->takeFrame());
            break;
        }
    }
}

QCoro::Task<TextChatWebSocketClient::Received> TextChatWebSocketClient::receiveNext(RequestState &state,
                                                                                     milliseconds wait)
{
    // Receive race: the next frame, the socket's failure or the end of the wait.
    Clock &clock = m_clock;
    // The deadline is fixed once, so wake-ups that bring no frame do not extend the wait.
    const QDateTime deadline = clock.now().addMSecs(wait.count());
    for (;;) {
        TextChatSocketChannel *channel = state.channel;
        if (channel->hasFrame())
            co_return Received::frame;
        if (channel->hasFailed())
            co_return Received::socketFailed;
        const milliseconds remaining = between(clock.now(), deadline);
        if (remaining <= milliseconds(0)) {
            // A timed-out request closes its socket here, so nothing more arrives on it.
            channel->close(CloseCode::CloseCodeGoingAway);
            co_return Received::timedOut;
        }
        const auto result = co_await channel->waitForChange(clock, remaining, state.token);
        // The client may have been destroyed while waiting, which ends the request as cancelled.
        state.ensureAlive();
        if (result == TextChatSocketChannel::WaitResult::cancelled) {
            state.channel->close(CloseCode::CloseCodeGoingAway);
            throw TextChatCancelled();
        }
    }
}

void TextChatWebSocketClient::handleFrame(RequestState &state, const TextChatFrame &frame)
{
    // The speech time is updated before decoding, so even a packet that fails to decode has reset
    // the quiet gap.
    if (const auto packet = TextChatWireFormat::audioFrame(frame)) {
        state.lastSpeechTime = m_clock.now();
        QByteArray pcm;
        try {
            pcm = m_opusDecoder.decode(*packet, state.streamID);
        } catch (const OpusDecodingError &) {
            // An undecodable packet fails the whole request.
            throw TextChatSocketException(TextChatSocketError::invalidResponse);
        }
        for (const auto &event : state.session.consumeAudio(pcm))
            deliver(state, event);
        return;
    }
    const auto text = TextChatWireFormat::textFrame(frame);
    // Heartbeats and non-text frames produce no events.
    if (!text || *text == QLatin1String(TextChatWireFormat::kHeartbeat))
        return;
    // Anything that is not a message the service documents is skipped.
    const auto message = IncomingMessage::decode(*text);
    if (!message)
        return;
    // The reply's own session applies the message rules in order and updates the started and
    // finished flags.
    const TextChatInterpretation interpretation = state.session.interpret(*message);
    if (interpretation.rejected)
        throw TextChatSocketException(TextChatSocketError::serverRejected);
    for (const auto &event : interpretation.events) {
        deliver(state, event);
        // Image state is updated after delivery. Each started notice sets a fresh deadline
        // kImageWait from now, and any other method resolves the image.
        if (event.kind == TextChatSocketEvent::Kind::zavuriImageGeneration) {
            state.imageKind = event.imageKind;
            state.imageResolved = event.imageMethod != ZavuriImageGenerationMethod::started;
            if (event.imageMethod == ZavuriImageGenerationMethod::started)
                state.imageDeadline = m_clock.now().addMSecs(kImageWait.count());
        }
    }
    // Only the first stop is timed, so later frames never postpone the drain.
    if (interpretation.reachedStreamRule && state.session.hasFinished() && !state.stopTime) {
        state.stopTime = m_clock.now();
        // A draining request keeps its socket until clean-up, but a newer
        // request no longer closes it and an abort is no longer sent on it.
        if (m_activeSocket == state.channel)
            m_activeSocket.clear();
    }
}

// The handler may destroy the client, so liveness is checked after every event.
void TextChatWebSocketClient::deliver(RequestState &state, const TextChatSocketEvent &event)
{
    if (state.onEvent)
        state.onEvent(event);
    state.ensureAlive();
}

QCoro::Task<void> TextChatWebSocketClient::send(QPointer<TextChatSocketChannel> channel, QVariant frame,
                                                CancellationToken token)
{
    Clock &clock = m_clock;
    // One connection timeout covers both the opening handshake and the send.
    const QDateTime deadline = clock.now().addMSecs(m_configuration.connectionTimeout.count());
    // Send race: the socket must be open and take the frame within the
    // connection timeout; there is no separate connection step.
    while (channel && channel->isConnecting()) {
        // Clamped so an expired deadline still makes one zero-length wait, which reports the
        // timeout.
        const milliseconds remaining = std::max(milliseconds(0), between(clock.now(), deadline));
        const auto result = co_await channel->waitForChange(clock, remaining, token);
        // The channel was deleted while waiting.
        if (!channel)
            break;
        if (result == TextChatSocketChannel::WaitResult::cancelled) {
            channel->close(CloseCode::CloseCodeGoingAway);
            throw TextChatCancelled();
        }
        // The loop continues on other wake-ups while the socket is still connecting and the
        // deadline has not passed.
        if (result == TextChatSocketChannel::WaitResult::timedOut && channel->isConnecting()) {
            channel->close(CloseCode::CloseCodeGoingAway);
            throw TextChatSocketException(TextChatSocketError::connectionFailed);
        }
    }
    if (!channel || channel->hasFailed())
        throw TextChatSocketException(TextChatSocketError::connectionFailed);
    // A QString becomes a text frame; anything else is sent as binary.
    const bool sent = frame.typeId() == QMetaType::QString ? channel->sendText(frame.toString())
                                                           : channel->sendBinary(frame.toByteArray());
    if (!sent)
        throw TextChatSocketException(TextChatSocketError::connectionFailed);
}

} // namespace quorril
