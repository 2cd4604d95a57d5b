#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <functional>

class QNetworkReply;

namespace quorril {

// Takes a reply's body while it arrives, through a read buffer of a fixed
// size, so that a body past the caller's limit is refused after at most one
// more buffer: without a read buffer size Qt keeps reading the socket into
// memory however slowly the body is taken, and a limit checked afterwards
// comes gigabytes late. Each piece goes to the sink (a file, a decoder), or
// is collected for body() when there is none. The reply is aborted once its
// announced or received size passes the limit, or the sink refuses a piece.
// A child of the reply: it goes with it.
class BoundedReplyReader final : public QObject {
    Q_OBJECT
public:
    // Takes one piece; false stops the transfer (for example a failed write).
    using Sink = std::function<bool(QByteArrayView piece)>;

    static constexpr qint64 defaultBufferBytes = 256 * 1024;

    // Call right after the request is sent, before the event loop runs.
    BoundedReplyReader(QNetworkReply *reply, qint64 maxBytes, Sink sink = {},
                       qint64 bufferBytes = defaultBufferBytes);

    // Takes what the reply still holds; call from its finished signal before
    // judging the result (the reader's own finished handler does it as well).
    void drain();

    bool overLimit() const { return m_overLimit; }
    bool sinkFailed() const { return m_sinkFailed; }
    // The body was cut short by this reader, for either reason.
    bool stopped() const { return m_overLimit || m_sinkFailed; }
    qint64 received() const { return m_received; }
    // The announced length of the body, -1 when none was announced.
    qint64 announced() const { return m_announced; }
    // The collected body, when the reader has no sink.
    const QByteArray &body() const { return m_body; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }

Q_SIGNALS:
    // After every piece taken; throttle before showing it.
    void progress(qint64 received, qint64 announced);

private:
    void readAvailable();
    void readHeaders();
    void stop();

    QNetworkReply *m_reply;
    Sink m_sink;
    QByteArray m_body;
    qint64 m_maxBytes;
    qint64 m_bufferBytes;
    qint64 m_received = 0;
    qint64 m_announced = -1;
    bool m_overLimit = false;
    bool m_sinkFailed = false;
};

} // namespace quorril
