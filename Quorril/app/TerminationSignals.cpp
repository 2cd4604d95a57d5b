/*
 * Turns SIGTERM and SIGINT into the Qt signal terminationRequested through a self-pipe. The signal
 * handler writes the signal number as one byte into one end of a socket pair. A QSocketNotifier on
 * the other end wakes the event loop, and drain() emits one signal for each byte it reads. The
 * destructor restores the default handlers before it closes the sockets.
 */
#include "TerminationSignals.h"

#include "AppLog.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorril {

namespace {

// File-scope because a signal handler cannot reach the object: [0] is written by the handler, [1]
// is read by the notifier.
int g_sockets[2] = {-1, -1};

void handleSignal(int signalNumber)
{
    // The handler may interrupt code that is about to read errno, so errno is put back unchanged
    // after the write.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // The write end is non-blocking, so when the buffer is full the byte is dropped rather than
    // stalling inside the handler.
    [[maybe_unused]] const ssize_t written = ::write(g_sockets[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // On failure m_notifier stays null: no handlers are installed, isInstalled() is false and the
    // destructor does nothing.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_sockets) != 0) {
        qCWarning(lcApp) << "cannot watch for termination signals: socketpair failed";
        return;
    }
    ::fcntl(g_sockets[0], F_SETFL, ::fcntl(g_sockets[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(g_sockets[1], F_SETFL, ::fcntl(g_sockets[1], F_GETFL) | O_NONBLOCK);
    m_notifier = std::make_unique<QSocketNotifier>(g_sockets[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action = {};
    action.sa_handler = handleSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    // The notifier goes before its descriptor is closed, so it never watches a closed fd.
    m_notifier.reset();
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
    g_sockets[0] = g_sockets[1] = -1;
}

void TerminationSignals::drain()
{
    unsigned char byte = 0;
    // Reads until the non-blocking socket is empty; two signals arriving together give two
    // emissions.
    while (::read(g_sockets[1], &byte, 1) == 1)
        Q_EMIT terminationRequested(byte);
}

} // namespace quorril
