#pragma once

#include "RestTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>
#include <memory>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;

namespace hushwend::local {

class ChatEndpoint;

// The stand-in for the REST service (under /app-api) and the chat WebSocket,
// listening on 127.0.0.1 only. Each area of the API registers its routes in
// its own file (see LocalServiceRoutes.cpp). Tests script replies per path and
// read back what the service received.
class LocalService : public QObject {
    Q_OBJECT
public:
    explicit LocalService(QObject *parent = nullptr);
    ~LocalService() override;

    // Listens on loopback; 0 picks a free port. False when a port is taken.
    bool start(quint16 restPort = 0, quint16 chatPort = 0);
    // The most a client may send before it is answered.
    static constexpr qint64 maximumRequestSize = 16 * 1024 * 1024;
    static constexpr qint64 maximumStateSize = 64 * 1024 * 1024;

    QUrl restBaseUrl() const; // http://127.0.0.1:PORT/app-api
    QUrl chatUrl() const;     // ws://127.0.0.1:PORT/tamberly/chat-applet/ws
    quint16 restPort() const { return m_restPort; }
    // The environment that runs the program against this service with its
    // own folders under `home` and no preferences file from outside. The
    // caller makes `home`/runtime, readable by its owner only.
    QProcessEnvironment programEnvironment(const QString &home) const;

    // Routes: `path` is below /app-api, e.g. "/config/getVersion"; a path
    // under /media/ (downloads the service hands out) is matched whole.
    void addRoute(const QString &method, const QString &path, RestHandler handler);

    // The next request to method+path gets `reply` instead of its route's
    // answer (first in, first out); `delayMs` in the reply holds it back.
    void scriptReply(const QString &method, const QString &path, const RestReply &reply);
    void clearScripts();

    QList<RestRequest> receivedRequests() const { return m_received; }
    QList<RestRequest> receivedRequests(const QString &path) const;
    void clearReceived() { m_received.clear(); }

    ChatEndpoint *chat() const { return m_chat.get(); }

    // Shared state that several route files use; tests may change it.
    QHash<QString, QJsonValue> &state() { return m_state; }

    // The state under the keys that route files keep (accounts and their
    // tokens) is written to a file in `folder`, as a server keeps its
    // database, and what an earlier run left there is read now. The folder
    // is the service's own: it is made readable by its owner only. Without
    // one (as in tests) the state lives in memory only. False when the folder
    // cannot be made private or its file cannot be read.
    bool setStateFolder(const QString &folder);
    QString stateFile() const;
    void keepState(const QStringList &keys) { m_keptKeys += keys; }
    // Writes the kept state to the state folder, if there is one.
    void saveState();

Q_SIGNALS:
    void requestReceived(const hushwend::local::RestRequest &request);
    void logLine(const QString &line);

private:
    void dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder);
    static QString routeKey(const QString &method, const QString &path);
    void holdConnections();
    void releaseConnections();
    bool eventFilter(QObject *watched, QEvent *event) override;

    std::unique_ptr<QHttpServer> m_http;
    std::unique_ptr<ChatEndpoint> m_chat;
    quint16 m_restPort = 0;
    QHash<QString, RestHandler> m_routes;
    QHash<QString, QList<RestReply>> m_scripts;
    QList<RestRequest> m_received;
    QHash<QString, QJsonValue> m_state;
    QStringList m_keptKeys;
    QString m_stateFolder;
    int m_heldReplies = 0;
    QList<QPointer<QTcpSocket>> m_heldSockets;
    QList<QPointer<QObject>> m_deleteLater;
};

// Defined in LocalServiceRoutes.cpp: registers every area's routes.
void registerAllRoutes(LocalService &service);

} // namespace hushwend::local
