#pragma once

#include "TextChatWireFormat.h"
#include "foundation/CancellationToken.h"
#include "foundation/Clock.h"

#include <QCoro/QCoroTask>
#include <QNetworkRequest>
#include <QObject>
#include <QQueue>
#include <QWebSocket>

#include <chrono>

namespace quorril {

// One request's WebSocket: queues received frames and turns the socket's
// signals into waits that a request can race against the clock.
class TextChatSocketChannel : public QObject {
    Q_OBJECT
public:
    enum class WaitResult { changed, timedOut, cancelled };
    static constexpr qint64 kMaximumIncomingMessageSize = 16 * 1024 * 1024;

    explicit TextChatSocketChannel(QObject *parent = nullptr);
    ~TextChatSocketChannel() override;

    void open(const QNetworkRequest &request);
    bool isConnecting() const;
    bool isConnected() const;
    // Closed by either side or failed: nothing more can be sent or received.
    bool hasFailed() const { return m_failed; }
    // The service sent a frame or message beyond the size limit.
    bool receivedTooMuch() const { return m_receivedTooMuch; }

    bool hasFrame() const { return !m_frames.isEmpty(); }
    TextChatFrame takeFrame() { return m_frames.dequeue(); }

    // False when the socket did not take the whole frame.
    bool sendText(const QString &text);
    bool sendBinary(const QByteArray &data);

    // The first close decides the code; closing again changes nothing.
    void close(QWebSocketProtocol::CloseCode code);

    // Resumes when a frame arrives, the socket connects, fails or goes away,
    // the timeout passes on `clock`, or `token` fires.
    QCoro::Task<WaitResult> waitForChange(Clock &clock, std::chrono::milliseconds timeout, CancellationToken token);

Q_SIGNALS:
    void changed();

private:
    void fail();

    QWebSocket m_socket;
    QQueue<TextChatFrame> m_frames;
    bool m_failed = false;
    bool m_closedByUs = false;
    bool m_receivedTooMuch = false;
};

} // namespace quorril
