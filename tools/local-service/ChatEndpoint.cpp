#include "ChatEndpoint.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QWebSocket>
#include <QWebSocketServer>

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
    return m_server->listen(QHostAddress::LocalHost, port);
}

QUrl ChatEndpoint::url() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(QLatin1String(kPath)));
}

void ChatEndpoint::sendHeartbeat(QWebSocket *socket)
{
    socket->sendTextMessage(QLatin1String(kHeartbeat));
}

void ChatEndpoint::accept()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        if (socket->requestUrl().path() != QLatin1String(kPath)) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
            continue;
        }
        const int index = m_connections.size();
        m_connections.append({socket->request().rawHeader("device-id"), {}, -1, socket});
        connect(socket, &QWebSocket::textMessageReceived, this, [this, index, socket](const QString &text) {
            Frame frame{false, text.toUtf8()};
            m_connections[index].received.append(frame);
            Q_EMIT frameReceived(index);
            if (m_handler)
                m_handler(socket, frame);
        });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, index, socket](const QByteArray &data) {
            Frame frame{true, data};
            m_connections[index].received.append(frame);
            Q_EMIT frameReceived(index);
            if (m_handler)
                m_handler(socket, frame);
        });
        connect(socket, &QWebSocket::disconnected, this, [this, index, socket] {
            m_connections[index].closeCode = socket->closeCode();
            m_connections[index].socket = nullptr;
            socket->deleteLater();
            Q_EMIT connectionClosed(index);
        });
        Q_EMIT connectionOpened(index);
    }
}

} // namespace hushwend::local
