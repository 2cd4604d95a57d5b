#include "SingleInstance.h"

#include "AppLog.h"
#include "foundation/PrivateFiles.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QScopeGuard>
#include <QThread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorril {

namespace {

constexpr QByteArrayView activateMessage = "activate\n";
constexpr QByteArrayView acknowledgement = "ok\n";

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

// One attempt of a later launch. Plain blocking socket calls: it asks before
// it makes its application object, so there is no event loop to wait in.
bool askToComeForward(const QByteArray &socketPath, const QDeadlineTimer &deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        return false;
    if (::send(fd, activateMessage.data(), size_t(activateMessage.size()), MSG_NOSIGNAL) != activateMessage.size())
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < 64) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        char buffer[64];
        const ssize_t received = ::recv(fd, buffer, sizeof(buffer), 0);
        if (received <= 0)
            return false;
        answer.append(buffer, received);
    }
    return answer == acknowledgement;
}

} // namespace

SingleInstance::SingleInstance(QString folder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultFolder()
{
    return PrivateFiles::temporaryDirectory();
}

QString SingleInstance::socketPath() const
{
    return m_folder + QStringLiteral("/instance.socket");
}

bool SingleInstance::acquire()
{
    if (!PrivateFiles::makePrivateDirectory(m_folder)) {
        qCWarning(lcApp) << "cannot make the runtime folder; not guarding against a second launch";
        return true;
    }
    m_lock = std::make_unique<QLockFile>(m_folder + QStringLiteral("/instance.lock"));
    // Only a lock whose process has gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    return true;
}

void SingleInstance::listen()
{
    if (!m_lock)
        return;
    // A socket left behind by a program that crashed.
    QLocalServer::removeServer(socketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        qCWarning(lcApp) << "cannot listen for later launches:" << m_server->errorString();
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // Nothing we say is long; a peer that sends more is not one of ours.
                if (socket->bytesAvailable() > 64)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(64);
            if (line != activateMessage) {
                socket->abort();
                return;
            }
            socket->write(acknowledgement.data(), acknowledgement.size());
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT activationRequested();
        });
    }
}

bool SingleInstance::handOverToRunning(std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout);
    const QByteArray path = QFile::encodeName(socketPath());
    // The running program may still be starting up and not listen yet.
    while (!deadline.hasExpired()) {
        if (askToComeForward(path, deadline))
            return true;
        QThread::msleep(std::min(100, remainingMs(deadline)));
    }
    qCWarning(lcApp) << "another Hushwend runs but did not answer";
    return false;
}

} // namespace quorril
