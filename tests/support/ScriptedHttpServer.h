#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <optional>

namespace hushwend::test {

// A loopback HTTP/1.1 server whose response bodies the test paces: each path
// answers with its headers and the first bytes of its body, the rest waits
// for release(). Lets a test stand at any point of a download.
class ScriptedHttpServer final : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        bool announceLength = true;
        std::optional<qint64> announcedLength = std::nullopt; // the body's size unless set
        qsizetype initialBytes = -1;           // -1: the whole body at once
        QByteArray extraHeaders;               // complete "Name: value\r\n" lines
    };

    explicit ScriptedHttpServer(QObject *parent = nullptr);
    bool listen();
    QUrl url(const QString &path) const;
    void setResponse(const QString &path, const Response &response);

    // Sends the next `bytes` held bytes of the current download.
    void release(qsizetype bytes);
    // Sends what is left and ends the response.
    void releaseAll();
    // Drops the connection mid-body.
    void abortConnection();

    QList<QHash<QByteArray, QByteArray>> requestHeaders; // lower-case names
    int requestCount() const { return int(requestHeaders.size()); }

private:
    void accept();
    void readRequest(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QString, Response> m_responses;
    QPointer<QTcpSocket> m_current;
    QByteArray m_held;
    QHash<QTcpSocket *, QByteArray> m_partial;
};

} // namespace hushwend::test
