#include "SingleInstance.h"

#include "AppLog.h"
#include "foundation/PrivateFiles.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

namespace quorril {

namespace {
constexpr QByteArrayView activateMessage = "activate\n";
constexpr QByteArrayView acknowledgement = "ok\n";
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
    // A socket left behind by a program that crashed.
    QLocalServer::removeServer(socketPath());
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        qCWarning(lcApp) << "cannot listen for later launches:" << m_server->errorString();
        return true;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    return true;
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
    // The running program may still be starting up and not listen yet.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            socket.write(activateMessage.data(), activateMessage.size());
            QByteArray answer;
            while (!answer.endsWith('\n') && socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                answer += socket.readAll();
            if (answer == acknowledgement)
                return true;
        }
        QThread::msleep(100);
    }
    qCWarning(lcApp) << "another Hushwend runs but did not answer";
    return false;
}

} // namespace quorril
