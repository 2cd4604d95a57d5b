/*
 * Runs the scripted server: each accepted socket buffers its request until the header block ends,
 * then gets its path's scripted response, with the unsent part of the body held back. Only the
 * latest answered socket and its held bytes are kept, so release() paces one download at a time.
 */
#include "ScriptedHttpServer.h"

namespace hushwend::test {

ScriptedHttpServer::ScriptedHttpServer(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::accept);
}

bool ScriptedHttpServer::listen()
{
    // Port 0 lets the system pick a free port; url() reads it back.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl ScriptedHttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void ScriptedHttpServer::setResponse(const QString &path, const Response &response)
{
    m_responses.insert(path, response);
}

void ScriptedHttpServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHttpServer::readRequest(QTcpSocket *socket)
{
    // Requests build up per socket until the blank line after the headers; bytes past it are
    // dropped with the buffer.
    QByteArray &buffer = m_partial[socket];
    buffer += socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    m_partial.remove(socket);
    // From "GET /file HTTP/1.1" the second word, /file, becomes the path; a query string stays
    // part of it.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromUtf8(requestLine.value(1));
    QHash<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Colonless lines are skipped; a repeated header keeps its last value.
        if (colon > 0)
            headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    requestHeaders << headers;

    // Unscripted paths answer 404 with the body "missing".
    const Response response = m_responses.value(path, Response{404, "missing"});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
    head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
    if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(response.announcedLength.value_or(response.body.size()))
                + "\r\n";
    head += response.extraHeaders;
    head += "\r\n";
    socket->write(head);
    // With initialBytes of -1 the whole body goes out and the connection closes; with 4 of 10
    // bytes, 6 stay held and the socket stays open.
    const qsizetype initial = response.initialBytes < 0 ? response.body.size() : response.initialBytes;
    socket->write(response.body.left(initial));
    m_held = response.body.mid(initial);
    m_current = socket;
    if (response.initialBytes < 0)
        socket->disconnectFromHost();
}

void ScriptedHttpServer::release(qsizetype bytes)
{
    if (!m_current)
        return;
    m_current->write(m_held.left(bytes));
    m_current->flush();
    // Clamped, so asking for more than is held just empties it.
    m_held.remove(0, std::min(bytes, m_held.size()));
}

void ScriptedHttpServer::releaseAll()
{
    if (!m_current)
        return;
    m_current->write(m_held);
    m_held.clear();
    m_current->disconnectFromHost();
}

void ScriptedHttpServer::abortConnection()
{
    if (m_current)
        m_current->abort();
    m_held.clear();
}

} // namespace hushwend::test
