/*
 * A test HTTP server whose QTcpServer runs on a thread of its own and answers each request with
 * 256 KiB chunks, either chunked or with a Content-Length. The constructor blocks until the server
 * listens, so url works right after construction. The destructor deletes the server on its own
 * thread before stopping that thread. serve hooks up each socket: once the request headers are
 * complete it writes the status line, then refills the socket from bytesWritten until the body
 * count is reached, or without end for a negative count.
 */
#pragma once

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <memory>

namespace hushwend::test {

// A loopback HTTP server that answers every request with a body of
// `bodyBytes` (-1: without end), chunked or with its length announced, sent
// as fast as the connection takes it from a thread of its own, so that
// nothing the client does slows it down.
class FloodServer {
public:
    enum class Framing { chunked, announcedLength };

    // A negative count forces chunked framing, since a body without end cannot announce a length.
    explicit FloodServer(qint64 bodyBytes, Framing framing = Framing::chunked)
        : m_bodyBytes(bodyBytes)
        , m_framing(bodyBytes < 0 ? Framing::chunked : framing)
    {
        // The thread starts first so the queued call below has an event loop to run in.
        // BlockingQueuedConnection makes the constructor wait until listen has run and m_port is
        // set.
        m_thread.start();
        m_server = new QTcpServer;
        m_server->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_server,
            [this] {
                QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] {
                    while (QTcpSocket *socket = m_server->nextPendingConnection())
                        serve(socket);
                });
                m_server->listen(QHostAddress::LocalHost);
                m_port = m_server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }

    ~FloodServer()
    {
        // The server lives on the worker thread, so it is deleted there before the thread stops.
        // Sockets from nextPendingConnection are its children and go with it.
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QUrl url(const QString &path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)); }

private:
    void serve(QTcpSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        auto sent = std::make_shared<qint64>(0);
        const bool chunked = m_framing == Framing::chunked;
        const QByteArray data(chunkBytes, 'a');
        const QByteArray chunk = chunked ? QByteArray::number(chunkBytes, 16) + "\r\n" + data + "\r\n" : data;
        const auto pump = [this, socket, sent, chunk, chunked] {
            // Writing stops while more than 1 MiB waits in the socket. bytesWritten calls pump
            // again as that buffer drains, so memory stays bounded even for an endless body.
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (1 << 20)) {
                // The count grows in whole chunks, so the body ends at the first chunk boundary at
                // or past bodyBytes.
                if (m_bodyBytes >= 0 && *sent >= m_bodyBytes) {
                    if (chunked)
                        socket->write("0\r\n\r\n");
                    socket->disconnectFromHost();
                    return;
                }
                socket->write(chunk);
                *sent += chunkBytes;
            }
        };
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Whole chunks: an announced length is rounded up to them.
        const QByteArray framing = chunked
            ? QByteArray("Transfer-Encoding: chunked")
            : "Content-Length: " + QByteArray::number((m_bodyBytes + chunkBytes - 1) / chunkBytes * chunkBytes);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request, pump, framing] {
            // started records whether the headers had already ended before this read, so the
            // response head is written only once even if the client sends more.
            const bool started = request->contains("\r\n\r\n");
            request->append(socket->readAll());
            if (started || !request->contains("\r\n\r\n"))
                return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + framing
                          + "\r\nConnection: close\r\n\r\n");
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
            pump();
        });
    }

    static constexpr int chunkBytes = 256 * 1024;
    qint64 m_bodyBytes;
    Framing m_framing;
    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
};

} // namespace hushwend::test
