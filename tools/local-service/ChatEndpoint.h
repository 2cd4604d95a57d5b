#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <functional>

class QWebSocket;
class QWebSocketServer;

namespace hushwend::local {

// The chat WebSocket at /tamberly/chat-applet/ws on loopback. Every accepted
// socket is recorded with its "device-id" header and the frames it sent.
class ChatEndpoint : public QObject {
    Q_OBJECT
public:
    static constexpr auto kHeartbeat = "Tamberly_Heartbeat_Response";
    static constexpr auto kPath = "/tamberly/chat-applet/ws";

    struct Frame {
        bool binary = false;
        QByteArray payload;
    };
    struct Connection {
        QByteArray deviceId;
        QList<Frame> received;
        int closeCode = -1; // the code the client closed with, -1 while open
        QWebSocket *socket = nullptr;
    };

    explicit ChatEndpoint(QObject *parent = nullptr);
    ~ChatEndpoint() override;

    bool listen(quint16 port = 0);
    QUrl url() const;

    // What the service received, one entry per socket, oldest first.
    const QList<Connection> &connections() const { return m_connections; }

    // Called for each frame a client sends; the default answers questions.
    using FrameHandler = std::function<void(QWebSocket *socket, const Frame &frame)>;
    void setFrameHandler(FrameHandler handler) { m_handler = std::move(handler); }

    void sendHeartbeat(QWebSocket *socket);

Q_SIGNALS:
    void connectionOpened(int index);
    void frameReceived(int index);
    void connectionClosed(int index);

private:
    void accept();

    QWebSocketServer *m_server = nullptr;
    QList<Connection> m_connections;
    FrameHandler m_handler;
};

} // namespace hushwend::local
