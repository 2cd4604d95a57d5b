#include "SingleInstance.h"

#include "AppLog.h"
#include "foundation/PrivateFiles.h"
#include "update/AppUpdateHandOver.h"
#include "update/AppVersion.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QScopeGuard>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorril {

namespace {

constexpr QByteArrayView activateMessage = "activate\n";
constexpr QByteArrayView activateWithVersion = "activate ";
constexpr QByteArrayView acknowledgement = "ok\n";
// The running copy is older than the launch that asked: it ends, and the launch takes over.
constexpr QByteArrayView makingWay = "replace\n";
constexpr qsizetype longestLine = 64;
// The new version starts from nothing after an update's hand-over, on a machine that may be busy.
constexpr std::chrono::seconds newVersionStartTimeout{30};

enum class Answer { none, comingForward, makingWay };

int remainingMs(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

// One attempt of a later launch. Plain blocking socket calls: it asks before
// it makes its application object, so there is no event loop to wait in.
Answer askToComeForward(const QByteArray &socketPath, const QByteArray &message, const QDeadlineTimer &deadline)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.size() >= qsizetype(sizeof(address.sun_path)))
        return Answer::none;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Answer::none;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        return Answer::none;
    if (::send(fd, message.constData(), size_t(message.size()), MSG_NOSIGNAL) != message.size())
        return Answer::none;
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < 64) {
        pollfd readable{fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return Answer::none;
        char buffer[64];
        const ssize_t received = ::recv(fd, buffer, sizeof(buffer), 0);
        if (received <= 0)
            return Answer::none;
        answer.append(buffer, received);
    }
    if (answer == acknowledgement)
        return Answer::comingForward;
    return answer == makingWay ? Answer::makingWay : Answer::none;
}

// An update's installer holds an exclusive lock on this file from before the
// running program ends until the new version is in place (a lock that ends
// with the installer's process, however it ends).
int openHandOverLock(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(AppUpdateHandOver::lockName));
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}

bool handOverUnderWay(const QString &folder)
{
    const int fd = openHandOverLock(folder);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void waitForHandOver(const QString &folder)
{
    const int fd = openHandOverLock(folder);
    if (fd < 0)
        return;
    while (::flock(fd, LOCK_SH) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

} // namespace

SingleInstance::SingleInstance(QString folder, QString version, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_version(std::move(version))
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
    // The program just ended for an update, whose installer now swaps the
    // install folder: this copy may be the version being replaced. Checked
    // while holding the lock, which the installer took before the program ended.
    if (handOverUnderWay(m_folder)) {
        m_lock.reset();
        m_handOverSeen = true;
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
                if (socket->bytesAvailable() > longestLine)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(longestLine);
            QString launched;
            if (line.startsWith(activateWithVersion) && line.endsWith('\n'))
                launched = QString::fromUtf8(line.sliced(activateWithVersion.size()).chopped(1));
            else if (line != activateMessage) {
                socket->abort();
                return;
            }
            const bool newerLaunched = !launched.isEmpty() && !m_version.isEmpty()
                && AppVersion::compare(launched, m_version) > 0;
            const QByteArrayView answer = newerLaunched ? makingWay : acknowledgement;
            socket->write(answer.data(), answer.size());
            socket->flush();
            socket->disconnectFromServer();
            if (newerLaunched) {
                qCInfo(lcApp) << "version" << launched << "was launched; this" << m_version << "ends for it";
                Q_EMIT replacementRequested();
            } else {
                Q_EMIT activationRequested();
            }
        });
    }
}

bool SingleInstance::handOverToRunning(std::chrono::milliseconds timeout)
{
    if (m_handOverSeen) {
        // Never run on as the version being replaced: bring the new one forward once it starts.
        waitForHandOver(m_folder);
        timeout = std::max<std::chrono::milliseconds>(timeout, newVersionStartTimeout);
    }
    const QDeadlineTimer deadline(timeout);
    const QByteArray path = QFile::encodeName(socketPath());
    const QByteArray message = m_version.isEmpty() || m_version.contains(QLatin1Char('\n'))
            || m_version.size() > longestLine - activateWithVersion.size() - 1
        ? activateMessage.toByteArray()
        : activateWithVersion.toByteArray() + m_version.toUtf8() + '\n';
    // The running program may still be starting up and not listen yet.
    while (!deadline.hasExpired()) {
        const Answer answer = askToComeForward(path, message, deadline);
        if (answer == Answer::comingForward)
            return true;
        if (answer == Answer::makingWay) {
            // It ends as soon as its event loop lets it.
            while (!deadline.hasExpired()) {
                if (acquire())
                    return true;
                QThread::msleep(std::min(50, remainingMs(deadline)));
            }
            break;
        }
        QThread::msleep(std::min(100, remainingMs(deadline)));
    }
    qCWarning(lcApp) << "another Hushwend runs but did not answer";
    return false;
}

} // namespace quorril
