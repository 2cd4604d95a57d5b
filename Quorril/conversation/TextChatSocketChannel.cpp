/*
 * Wraps one WebSocket: received text and binary messages are queued as frames, and each arrival,
 * connect or failure emits changed. Disconnect, socket errors and close all lead to fail, which
 * marks the channel dead once and notes whether the peer closed for too much data. A request reads
 * frames with hasFrame and takeFrame, and when none are waiting it awaits waitForChange, which
 * turns changed, a clock timeout, cancellation or destruction into one WaitResult.
 */
#include "TextChatSocketChannel.h"
#include "foundation/SignalWait.h"


namespace quorril {

namespace {
class ChannelWaiter final : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done(int result);
};
} // namespace

TextChatSocketChannel::TextChatSocketChannel(QObject *parent)
    : QObject(parent)
{
    // Far above any real reply, and low enough that a hostile service cannot
    // make the program buffer gigabytes.
    m_socket.setMaxAllowedIncomingMessageSize(kMaximumIncomingMessageSize);
    m_socket.setMaxAllowedIncomingFrameSize(kMaximumIncomingMessageSize);
    connect(&m_socket, &QWebSocket::connected, this, &TextChatSocketChannel::changed);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        // Once failed, late messages are dropped, so a request never reads frames after the
        // channel is dead.
        if (m_failed)
            return;
        m_frames.enqueue(TextChatFrame::textFrame(text));
        Q_EMIT changed();
    });
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) {
        if (m_failed)
            return;
        m_frames.enqueue(TextChatFrame::binaryFrame(data));
        Q_EMIT changed();
    });
    connect(&m_socket, &QWebSocket::disconnected, this, &TextChatSocketChannel::fail);
    connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) { fail(); });
}

TextChatSocketChannel::~TextChatSocketChannel()
{
    // Disconnecting first keeps the signals raised by abort from reaching fail during destruction.
    m_socket.disconnect(this);
    m_socket.abort();
}

void TextChatSocketChannel::open(const QNetworkRequest &request)
{
    m_socket.open(request);
}

bool TextChatSocketChannel::isConnecting() const
{
    // Also true before open was called, since the socket is unconnected then.
    return !m_failed && m_socket.state() != QAbstractSocket::ConnectedState;
}

bool TextChatSocketChannel::isConnected() const
{
    return !m_failed && m_socket.state() == QAbstractSocket::ConnectedState;
}

bool TextChatSocketChannel::sendText(const QString &text)
{
    if (!isConnected())
        return false;
    // sendTextMessage reports bytes sent, and the text goes out as UTF-8, so the UTF-8 length is
    // what must match.
    return m_socket.sendTextMessage(text) == text.toUtf8().size();
}

bool TextChatSocketChannel::sendBinary(const QByteArray &data)
{
    if (!isConnected())
        return false;
    return m_socket.sendBinaryMessage(data) == data.size();
}

void TextChatSocketChannel::close(QWebSocketProtocol::CloseCode code)
{
    if (m_closedByUs)
        return;
    m_closedByUs = true;
    // Frames that arrived but were not read yet belong to a request that is over.
    m_frames.clear();
    // A connected socket closes with the code, one still connecting is aborted, and an unconnected
    // one is left alone.
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.close(code);
    else if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    // Marks the channel failed at once instead of waiting for disconnected, so waiters resume
    // immediately.
    fail();
}

void TextChatSocketChannel::fail()
{
    if (m_failed)
        return;
    m_failed = true;
    // Decided only at the first failure; later closes do not change it.
    m_receivedTooMuch = m_socket.closeCode() == QWebSocketProtocol::CloseCodeTooMuchData;
    Q_EMIT changed();
}

QCoro::Task<TextChatSocketChannel::WaitResult>
TextChatSocketChannel::waitForChange(Clock &clock, std::chrono::milliseconds timeout, CancellationToken token)
{
    // An already-cancelled token returns without setting up a wait.
    if (token.isCancelled())
        co_return WaitResult::cancelled;
    // Every connection below uses the local waiter as its context, so they all end when the wait
    // returns and leave no handlers behind.
    ChannelWaiter waiter;
    connect(this, &TextChatSocketChannel::changed, &waiter, [&waiter] { Q_EMIT waiter.done(int(WaitResult::changed)); });
    // Destruction counts as a change so the caller checks state again.
    connect(this, &QObject::destroyed, &waiter, [&waiter] { Q_EMIT waiter.done(int(WaitResult::changed)); });
    ClockTimer *timer = clock.createTimer(&waiter);
    timer->setSingleShot(true);
    connect(timer, &ClockTimer::timeout, &waiter, [&waiter] { Q_EMIT waiter.done(int(WaitResult::timedOut)); });
    token.onCancelled(&waiter, [&waiter] { Q_EMIT waiter.done(int(WaitResult::cancelled)); });
    timer->start(timeout);
    const std::optional<int> result = co_await nextEmission<int>(&waiter, &ChannelWaiter::done);
    // When nextEmission yields no value, the wait reports cancelled.
    co_return WaitResult(result.value_or(int(WaitResult::cancelled)));
}

} // namespace quorril

#include "TextChatSocketChannel.moc"
