/*
 * Runs the REST side of the service on a QHttpServer, sending every request through one handler.
 * Since no route is registered with QHttpServer itself, each request reaches the missing handler,
 * and dispatch turns it into a RestRequest, records it and answers with a queued scripted reply, a
 * registered route or a 404. Connections come through CappedTcpServer, which aborts one that sends
 * too much before any answer. Delayed replies keep the HTTP server's sockets from deletion until
 * they are sent, through holdConnections, eventFilter and releaseConnections sharing a count of
 * held replies. State under kept keys is loaded from and saved to a private folder.
 */
#include "LocalService.h"

#include "ChatEndpoint.h"

#include "foundation/PrivateFiles.h"

#include <QEvent>
#include <QFileInfo>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

namespace hushwend::local {

namespace {
// Stripped from REST paths before route lookup and appended by restBaseUrl.
const QString kApiPrefix = QStringLiteral("/app-api");

QString methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post: return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put: return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete: return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head: return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Patch: return QStringLiteral("PATCH");
    // Any other method becomes OTHER, so such requests get a 404 unless a route was added for
    // method OTHER.
    default: return QStringLiteral("OTHER");
    }
}
// Hands the HTTP server its connections, and cuts one that sends more than
// a request can hold before it gets an answer, so a bad client cannot make the
// service buffer without end.
class CappedTcpServer final : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // Parented to this server, which lets holdConnections find it with findChildren.
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // Bytes received since the last write, shared by both slots and freed with the last of
        // them.
        auto unanswered = std::make_shared<qint64>(0);
        connect(socket, &QIODevice::readyRead, socket, [socket, unanswered] {
            *unanswered += socket->bytesAvailable();
            // Example: a client that sends more than 16 MiB before any byte of a reply is written
            // is cut off.
            if (*unanswered > LocalService::maximumRequestSize)
                socket->abort();
        });
        // Any write resets the count, so each request on a kept-alive connection gets the full
        // limit.
        connect(socket, &QIODevice::bytesWritten, socket, [unanswered] { *unanswered = 0; });
        // Queues the socket for the server's nextPendingConnection.
        addPendingConnection(socket);
    }
};

} // namespace

LocalService::LocalService(QObject *parent)
    : QObject(parent)
    , m_http(std::make_unique<QHttpServer>())
    , m_chat(std::make_unique<ChatEndpoint>(this))
{
    // Every request ends here, because routes live in m_routes rather than in QHttpServer.
    m_http->setMissingHandler([this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
        dispatch(request, std::move(responder));
    });
    // All areas register their routes and seed their state before any port is open.
    registerAllRoutes(*this);
}

LocalService::~LocalService() = default;

bool LocalService::start(quint16 restPort, quint16 chatPort)
{
    // Parented to m_http, so it is deleted with the HTTP server.
    auto *server = new CappedTcpServer(m_http.get());
    if (!server->listen(QHostAddress::LocalHost, restPort)) {
        delete server;
        return false;
    }
    m_http->bind(server);
    // Reads the bound port, so a restPort of 0 records the port the system chose.
    m_restPort = server->serverPort();
    // If the chat port cannot be taken this returns false while the REST server stays bound.
    return m_chat->listen(chatPort);
}

QUrl LocalService::restBaseUrl() const
{
    // Before start the port is 0.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_restPort).arg(kApiPrefix));
}

QUrl LocalService::chatUrl() const
{
    return m_chat->url();
}

QProcessEnvironment LocalService::programEnvironment(const QString &home) const
{
    // Starts from the current environment and puts home and every XDG folder under `home`.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    // Removed so the program does not use a preferences file named in the caller's environment.
    environment.remove(QStringLiteral("HUSHWEND_PREFERENCES_FILE"));
    environment.insert(QStringLiteral("HUSHWEND_API_BASE_URL"), restBaseUrl().toString());
    environment.insert(QStringLiteral("HUSHWEND_CHAT_URL"), chatUrl().toString());
    return environment;
}

bool LocalService::setStateFolder(const QString &folder)
{
    // The folder is made private before anything is read; on failure m_stateFolder keeps its old
    // value.
    if (!quorril::PrivateFiles::makePrivateDirectory(folder))
        return false;
    m_stateFolder = folder;
    // A missing file means nothing saved yet: no state is loaded, yet it counts as success.
    if (!QFileInfo::exists(stateFile()))
        return true;
    // Reads at most maximumStateSize bytes; a failed read, a parse error or a non-object document
    // returns false with m_stateFolder already set.
    const std::optional<QByteArray> text = quorril::PrivateFiles::readRegularFile(stateFile(), maximumStateSize);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.value_or(QByteArray()), &error);
    if (!text || error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject saved = document.object();
    // Only keys already registered through keepState are loaded, so keepState must come before
    // setStateFolder for a key to be restored; other keys in the file are ignored.
    for (const QString &key : std::as_const(m_keptKeys)) {
        if (saved.contains(key))
            m_state.insert(key, saved.value(key));
    }
    return true;
}

QString LocalService::stateFile() const
{
    // Empty without a folder, which saveState treats as keeping state in memory only.
    return m_stateFolder.isEmpty() ? QString() : m_stateFolder + QStringLiteral("/state.json");
}

void LocalService::saveState()
{
    if (m_stateFolder.isEmpty())
        return;
    // Kept keys without a value are left out of the file rather than written as null.
    QJsonObject kept;
    for (const QString &key : std::as_const(m_keptKeys)) {
        if (m_state.contains(key))
            kept.insert(key, m_state.value(key));
    }
    QString error;
    // A failed write is only logged; the in-memory state stays as it is.
    if (!quorril::PrivateFiles::writeAtomically(stateFile(), QJsonDocument(kept).toJson(QJsonDocument::Indented), &error))
        Q_EMIT logLine(QStringLiteral("could not save %1: %2").arg(stateFile(), error));
}

QString LocalService::routeKey(const QString &method, const QString &path)
{
    // Example: ("get", "/x") gives "GET /x", so method case is ignored but path case is not.
    return method.toUpper() + QLatin1Char(' ') + path;
}

void LocalService::addRoute(const QString &method, const QString &path, RestHandler handler)
{
    m_routes.insert(routeKey(method, path), std::move(handler));
}

void LocalService::scriptReply(const QString &method, const QString &path, const RestReply &reply)
{
    // Replies queue per key, and dispatch takes them first in, first out.
    m_scripts[routeKey(method, path)].append(reply);
}

void LocalService::clearScripts()
{
    m_scripts.clear();
}

QList<RestRequest> LocalService::receivedRequests(const QString &path) const
{
    QList<RestRequest> result;
    // Exact match on the path, which never holds the query string since that is kept in `query`.
    for (const auto &r : m_received) {
        if (r.path == path)
            result.append(r);
    }
    return result;
}

void LocalService::dispatch(const QHttpServerRequest &request, QHttpServerResponder &&responder)
{
    RestRequest received;
    received.method = methodName(request.method());
    QString path = request.url().path();
    received.query = request.query();
    // Header names are lowercased so lookups can ignore case.
    for (const auto &header : request.headers())
        received.headers.insert(header.first.toLower(), header.second);
    received.body = request.body();

    RestReply reply = RestReply::http(404, "not found");
    // Only /app-api/ requests are recorded and announced and can get scripted replies; /media/
    // requests are matched against routes only.
    if (path.startsWith(kApiPrefix + '/')) {
        // Example: /app-api/config/getVersion is looked up as /config/getVersion.
        received.path = path.mid(kApiPrefix.size());
        m_received.append(received);
        Q_EMIT requestReceived(received);
        const QString key = routeKey(received.method, received.path);
        auto script = m_scripts.find(key);
        // A queued scripted reply wins over the route; an empty queue falls through to the route.
        if (script != m_scripts.end() && !script->isEmpty()) {
            reply = script->takeFirst();
        } else if (auto route = m_routes.find(key); route != m_routes.end()) {
            reply = (*route)(received);
        }
    } else if (path.startsWith(QStringLiteral("/media/"))) {
        received.path = path;
        if (auto route = m_routes.find(routeKey(received.method, path)); route != m_routes.end())
            reply = (*route)(received);
    }

    auto send = [](QHttpServerResponder &responder, const RestReply &reply) {
        // A reply without a raw body is sent as JSON; a content type set on the reply overrides
        // both defaults.
        const bool json = !reply.rawBody.has_value();
        const QByteArray type = !reply.contentType.isEmpty() ? reply.contentType
            : json                                           ? QByteArrayLiteral("application/json")
                                                             : QByteArrayLiteral("text/plain");
        responder.write(reply.body(), type,
                        QHttpServerResponder::StatusCode(reply.httpStatus));
    };
    // A delay of zero or less sends at once.
    if (reply.delayMs <= 0) {
        send(responder, reply);
        return;
    }
    // The responder writes to its connection's socket, which the HTTP server
    // deletes as soon as the client hangs up. Keep every connection's socket
    // alive until the held-back replies are out, then let them go.
    holdConnections();
    // The responder can only be moved, so it goes into a shared_ptr that the copyable timer lambda
    // can hold.
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    // Tied to this, so the timer is dropped if the service is destroyed first.
    QTimer::singleShot(reply.delayMs, this, [this, held, reply, send] {
        send(*held, reply);
        releaseConnections();
    });
}

void LocalService::holdConnections()
{
    // Counts replies in flight; each call pairs with one releaseConnections.
    ++m_heldReplies;
    for (QTcpServer *server : m_http->servers()) {
        // Covers every socket that exists now, not only this reply's; sockets accepted later are
        // not filtered.
        for (QTcpSocket *socket : server->findChildren<QTcpSocket *>()) {
            if (!m_heldSockets.contains(socket)) {
                m_heldSockets.append(socket);
                socket->installEventFilter(this);
            }
        }
    }
}

bool LocalService::eventFilter(QObject *watched, QEvent *event)
{
    // Hold back the deletion of a held connection's socket until its reply is out.
    if (event->type() == QEvent::DeferredDelete && m_heldReplies > 0) {
        // Each object is queued once, and the event is swallowed so the object survives for now.
        if (!m_deleteLater.contains(watched))
            m_deleteLater.append(watched);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LocalService::releaseConnections()
{
    // Only the last outstanding reply releases the sockets; earlier ones just decrement.
    if (--m_heldReplies > 0)
        return;
    // QPointer skips sockets deleted meanwhile; exchange empties the lists before looping.
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_heldSockets, {})) {
        if (socket)
            socket->removeEventFilter(this);
    }
    for (const QPointer<QObject> &object : std::exchange(m_deleteLater, {})) {
        // The held deletions are requested again; with the count at zero the filter lets them
        // through.
        if (object)
            object->deleteLater();
    }
}

} // namespace hushwend::local
