/*
 * Runs the chat WebSocket server on loopback, records each accepted socket by its position in
 * m_connections, and turns client frames into questions that are answered by playing a timeline of
 * steps on that socket. Frames pass through accept, handleFrame, answer, play and playNext, which
 * sends each step from a single-shot timer. Each socket's Playback holds the queued steps, a
 * running flag and a generation counter; a disconnect or an abort bumps the generation, so any
 * pending timer ends the chain. Indices stay valid until clearConnections() empties both lists.
 */
#include "ChatEndpoint.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

namespace hushwend::local {

ChatEndpoint::ChatEndpoint(QObject *parent)
    : QObject(parent)
    , m_server(new QWebSocketServer(QStringLiteral("hushwend-local-chat"), QWebSocketServer::NonSecureMode, this))
{
    connect(m_server, &QWebSocketServer::newConnection, this, &ChatEndpoint::accept);
}

ChatEndpoint::~ChatEndpoint() = default;

bool ChatEndpoint::listen(quint16 port)
{
    // Only loopback is bound; port 0 lets the system pick a free port, which url() then reports.
    return m_server->listen(QHostAddress::LocalHost, port);
}

QUrl ChatEndpoint::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(QLatin1String(kPath)));
}

void ChatEndpoint::clearConnections()
{
    // Open sockets are aborted first; a disconnected handler that runs after the clear finds its
    // index gone or its socket replaced and leaves the new lists alone.
    for (auto &connection : m_connections) {
        if (connection.socket)
            connection.socket->abort();
    }
    m_connections.clear();
    m_playback.clear();
}

void ChatEndpoint::sendHeartbeat(QWebSocket *socket)
{
    socket->sendTextMessage(QLatin1String(kHeartbeat));
}

QByteArray ChatEndpoint::ttsMessage(const QString &state, const QString &text, const QString &chatId)
{
    QJsonObject message{{"type", "tts"}, {"state", state}};
    // An empty text or chat id leaves its key out instead of sending an empty string.
    if (!text.isEmpty())
        message.insert("text", text);
    if (!chatId.isEmpty())
        message.insert("chat_id", chatId);
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QByteArray ChatEndpoint::imageMessage(const QString &kind, const QString &method)
{
    return QJsonDocument(QJsonObject{{"type", "iot"}, {"name", kind}, {"method", method}})
        .toJson(QJsonDocument::Compact);
}

void ChatEndpoint::accept()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // A wrong path is refused before it is recorded, so it gets no index and no signals.
        if (socket->requestUrl().path() != QLatin1String(kPath)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            continue;
        }
        // The index is the socket's position in m_connections and is captured by the handlers
        // below; entries are only appended until clearConnections().
        const int index = int(m_connections.size());
        const QByteArray deviceId = socket->request().rawHeader("device-id");
        m_connections.append({deviceId, {}, -1, false, socket});
        connect(socket, &QWebSocket::textMessageReceived, this, [this, index](const QString &text) {
            handleFrame(index, {false, text.toUtf8()});
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, index](const QByteArray &data) {
            handleFrame(index, {true, data});
        });
        connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
            // The check skips a socket whose entry was cleared or replaced; bumping the generation
            // stops any reply still queued for it.
            if (index < m_connections.size() && m_connections[index].socket == socket) {
                m_connections[index].closeCode = socket->closeCode();
                m_connections[index].socket = nullptr;
                m_playback[index].generation++;
                Q_EMIT connectionClosed(index);
            }
            socket->deleteLater();
        });
        Q_EMIT connectionOpened(index);
        // The service answers only a device it can name.
        if (deviceId.trimmed().isEmpty()) {
            m_connections[index].closedByService = true;
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("missing device-id"));
        }
    }
}

void ChatEndpoint::handleFrame(int index, const Frame &frame)
{
    // Every frame is recorded and announced before it is handled, even when a frame handler
    // replaces the default handling.
    Connection &connection = m_connections[index];
    connection.received.append(frame);
    Q_EMIT frameReceived(index);
    if (m_handler) {
        m_handler(connection.socket, frame);
        return;
    }
    if (frame.binary) {
        // A spoken question: packets of [count, index] (big-endian 16-bit) and bytes.
        if (frame.payload.size() < 4)
            return;
        // A frame starting 00 03 00 01 is packet 1 of 3; packets may arrive in any order, and a
        // repeated index overwrites the earlier bytes.
        const quint16 count = qFromBigEndian<quint16>(frame.payload.constData());
        const quint16 packet = qFromBigEndian<quint16>(frame.payload.constData() + 2);
        if (count == 0 || packet >= count)
            return;
        auto &packets = m_playback[index].voicePackets;
        packets.insert(packet, frame.payload.mid(4));
        // The question is complete once count distinct indices have arrived; it is then joined in
        // index order, 0 to count-1.
        if (packets.size() < count)
            return;
        Question question{index, connection.deviceId.trimmed(), {}, {}};
        for (int i = 0; i < count; ++i)
            question.recording += packets.value(i);
        packets.clear();
        answer(question);
        return;
    }
    // Invalid JSON yields an empty object and so an empty type, which is ignored like any unknown
    // type.
    const QJsonObject message = QJsonDocument::fromJson(frame.payload).object();
    const QString type = message.value("type").toString();
    if (type == QLatin1String("abort")) {
        abortReply(index);
    } else if (type == QLatin1String("listen") && message.value("text").isString()) {
        answer({index, connection.deviceId.trimmed(), message.value("text").toString(), {}});
    }
}

void ChatEndpoint::answer(const Question &question)
{
    Q_EMIT questionReceived(question);
    // The oldest scripted timeline wins over the answerer; with neither, the question is only
    // signalled.
    if (!m_scripts.isEmpty())
        play(question.connection, m_scripts.takeFirst());
    else if (m_answerer)
        play(question.connection, m_answerer(question));
}

void ChatEndpoint::play(int index, const Timeline &timeline)
{
    Playback &playback = m_playback[index];
    playback.steps.append(timeline);
    // A chain that is already running picks up the new steps itself; an empty timeline starts
    // nothing.
    if (!playback.running && !playback.steps.isEmpty()) {
        playback.running = true;
        const int generation = playback.generation;
        // The generation is captured so that an abort or disconnect before the timer fires ends
        // the chain.
        QTimer::singleShot(playback.steps.first().delayMs, this, [this, index, generation] { playNext(index, generation); });
    }
}

void ChatEndpoint::playNext(int index, int generation)
{
    Playback &playback = m_playback[index];
    // A stale generation or an empty queue ends the chain and clears the flag, so the next play()
    // starts a new one.
    if (playback.generation != generation || playback.steps.isEmpty()) {
        playback.running = false;
        return;
    }
    const Step step = playback.steps.takeFirst();
    // If the socket has gone since scheduling, the step sends nothing but is still consumed.
    QWebSocket *socket = index < m_connections.size() ? m_connections[index].socket : nullptr;
    if (socket) {
        switch (step.kind) {
        case Step::Kind::text: socket->sendTextMessage(QString::fromUtf8(step.payload)); break;
        case Step::Kind::binary: socket->sendBinaryMessage(step.payload); break;
        case Step::Kind::close:
            m_connections[index].closedByService = true;
            socket->close(QWebSocketProtocol::CloseCode(step.closeCode));
            break;
        case Step::Kind::drop:
            m_connections[index].closedByService = true;
            socket->abort();
            break;
        }
    }
    // Delays count from the step before: steps with delays 0, 200 and 50 go out at 0, 200 and 250
    // ms.
    if (playback.steps.isEmpty() || !m_connections.value(index).socket) {
        playback.steps.clear();
        playback.running = false;
        return;
    }
    QTimer::singleShot(playback.steps.first().delayMs, this, [this, index, generation] { playNext(index, generation); });
}

void ChatEndpoint::abortReply(int index)
{
    Playback &playback = m_playback[index];
    if (!playback.running)
        return;
    // The rest of the reply is dropped; the stop tells the client its text ended.
    playback.generation++;
    playback.steps.clear();
    playback.running = false;
    play(index, {Step::text(ttsMessage(QStringLiteral("stop")))});
}

} // namespace hushwend::local
