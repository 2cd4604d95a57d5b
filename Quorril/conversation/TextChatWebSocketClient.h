#pragma once

#include "TextChatServing.h"
#include "TextChatWebSocketConfiguration.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariant>

#include <variant>

namespace quorril {

class Clock;
class OpusPacketDecoding;
class TextChatSocketChannel;
class TextChatStreamSession;
struct TextChatFrame;

// Runs the chat requests of one feature: a WebSocket per question with the
// device identity as a header, the reply's frames read until it stopped and
// its trailing speech drained, speech decoded, every event handed to the
// caller in order. Lives on the main thread; all waiting is on `clock`.
class TextChatWebSocketClient final : public QObject, public TextChatServing {
    Q_OBJECT
public:
    // After the reply stopped: end once 1 s passed and no speech for 0.5 s,
    // at the latest after 8 s; an announced image is awaited up to 1800 s.
    static constexpr std::chrono::milliseconds kDrainMinimum{1000};
    static constexpr std::chrono::milliseconds kDrainQuietGap{500};
    static constexpr std::chrono::milliseconds kDrainMaximum{8000};
    static constexpr std::chrono::milliseconds kImageWait{1800 * 1000};
    static constexpr std::chrono::milliseconds kShortestWait{10};

    explicit TextChatWebSocketClient(QObject *parent = nullptr);
    TextChatWebSocketClient(TextChatWebSocketConfiguration configuration, OpusPacketDecoding &opusDecoder,
                            Clock &clock, QObject *parent = nullptr);
    ~TextChatWebSocketClient() override;

    QCoro::Task<void> sendText(QString text, QString deviceIMEI, TextChatEventHandler onEvent,
                               CancellationToken token = {}) override;
    QCoro::Task<void> sendVoice(QByteArray recording, QString deviceIMEI, TextChatEventHandler onEvent,
                                CancellationToken token = {}) override;
    QCoro::Task<void> abortActiveRequest() override;
    void cancelActiveRequest() override;
    void cancelCurrentRequest() override;

    const TextChatWebSocketConfiguration &configuration() const { return m_configuration; }
    bool hasActiveSocket() const { return !m_activeSocket.isNull(); }
    int openSocketCount() const { return int(m_openSockets.size()); }

private:
    using OutgoingRequest = std::variant<QString, QList<QByteArray>>;
    struct RequestState;
    enum class Received { frame, socketFailed, timedOut };

    QCoro::Task<void> perform(OutgoingRequest request, QString deviceIMEI, TextChatEventHandler onEvent,
                              CancellationToken token);
    QCoro::Task<void> exchange(RequestState &state, OutgoingRequest request);
    QCoro::Task<void> send(QPointer<TextChatSocketChannel> channel, QVariant frame, CancellationToken token);
    QCoro::Task<Received> receiveNext(RequestState &state, std::chrono::milliseconds wait);
    void handleFrame(RequestState &state, const TextChatFrame &frame);
    void deliver(RequestState &state, const TextChatSocketEvent &event);

    TextChatWebSocketConfiguration m_configuration;
    OpusPacketDecoding &m_opusDecoder;
    Clock &m_clock;
    QPointer<TextChatSocketChannel> m_activeSocket;
    QHash<QUuid, QPointer<TextChatSocketChannel>> m_openSockets;
};

} // namespace quorril
