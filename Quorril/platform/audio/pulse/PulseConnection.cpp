/*
 * Keeps one threaded libpulse main loop for the whole process. The loop starts with the first call
 * to shared() and stops as QCoreApplication finishes. Streams call context() with the lock held
 * and get a connected context; a new one is made after the server failed. The wait helpers sleep
 * on the loop until a libpulse callback calls signal().
 */
#include "PulseConnection.h"

#include <QCoreApplication>

#include <pulse/error.h>

namespace quorril {

PulseConnection &PulseConnection::shared()
{
    // The connection is made once and never deleted, so streams that outlive the application
    // object can still lock the loop; the post routine only stops the thread.
    static PulseConnection *const connection = [] {
        auto *made = new PulseConnection;
        qAddPostRoutine([] { shared().stop(); });
        return made;
    }();
    return *connection;
}

PulseConnection::PulseConnection() : m_loop(pa_threaded_mainloop_new())
{
    // A loop that did not start leaves m_running false, so context() fails at once with an error
    // rather than waiting forever.
    m_running = pa_threaded_mainloop_start(m_loop) == 0;
}

// The loop stays allocated: streams closed later still lock it.
void PulseConnection::stop()
{
    if (!m_running)
        return;
    pa_threaded_mainloop_stop(m_loop);
    m_running = false;
}

pa_context *PulseConnection::context(QString *error)
{
    // A context that failed or ended is not reused: it is dropped below and a fresh one connects,
    // so each new stream reaches whichever server is running now.
    if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return m_context;
    dropContext();
    if (!m_running) {
        *error = QStringLiteral("The sound server connection has ended");
        return nullptr;
    }
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    // Without an application name, a fixed name is given to the server.
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), name.isEmpty() ? "hushwend" : name.constData());
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *connection) { static_cast<PulseConnection *>(connection)->signal(); }, this);
    // The state callback only signals, and the wait ends on READY or on any failed or ended state;
    // if the loop stops meanwhile, waitUntil gives up and the READY check below decides.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) == 0)
        waitUntil([this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))
                                  || pa_context_get_state(m_context) == PA_CONTEXT_READY; });
    if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
        return m_context;
    *error = QString::fromUtf8(pa_strerror(pa_context_errno(m_context)));
    dropContext();
    return nullptr;
}

// Streams on a dropped context keep it alive until they are closed.
void PulseConnection::dropContext()
{
    if (!m_context)
        return;
    // The callback is removed before disconnecting, so no later state change of this context wakes
    // the loop on our behalf.
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

bool PulseConnection::finish(pa_operation *operation)
{
    if (!operation)
        return false;
    // Each change of the operation's state wakes the waiter, which then checks whether it is still
    // running.
    pa_operation_set_state_callback(
        operation, [](pa_operation *, void *connection) { static_cast<PulseConnection *>(connection)->signal(); },
        this);
    waitUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
    // A cancelled operation, for example when its stream or context failed, counts as not
    // completed.
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pa_operation_set_state_callback(operation, nullptr, nullptr);
    pa_operation_unref(operation);
    return done;
}

} // namespace quorril
