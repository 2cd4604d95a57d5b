#pragma once

#include <QString>

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/thread-mainloop.h>

namespace quorril {

// The process's one connection to the sound server: libpulse's threaded main
// loop, whose thread runs every stream's callbacks, and a context on it that
// is made again when the server went away. Every call into libpulse holds
// the loop's lock (Lock); callbacks run with it held.
class PulseConnection {
public:
    static PulseConnection &shared();

    class Lock {
    public:
        explicit Lock(const PulseConnection &connection) : m_loop(connection.m_loop)
        {
            pa_threaded_mainloop_lock(m_loop);
        }
        ~Lock() { pa_threaded_mainloop_unlock(m_loop); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        pa_threaded_mainloop *m_loop;
    };

    // Locked: the connected context, connecting first when there is none or
    // the last one failed; null, with `error` set, when the server cannot be
    // reached or the program is finishing.
    pa_context *context(QString *error);
    // Locked: waits until `ready` holds or the loop has stopped; false in the
    // latter case. `ready` is checked whenever a callback signals the loop.
    template<typename Ready>
    bool waitUntil(Ready ready)
    {
        while (!ready()) {
            if (!m_running)
                return false;
            pa_threaded_mainloop_wait(m_loop);
        }
        return true;
    }
    // Locked: waits for `operation` (null when it could not be sent) to end
    // and lets it go; true when it completed.
    bool finish(pa_operation *operation);
    // For callbacks: wakes whoever waits.
    void signal() { pa_threaded_mainloop_signal(m_loop, 0); }
    // False once the loop has stopped, as the program finishes: nothing is
    // sent to the server any more and no wait would end.
    bool isRunning() const { return m_running; }

private:
    PulseConnection();
    void stop();
    void dropContext();

    pa_threaded_mainloop *m_loop;
    pa_context *m_context = nullptr;
    bool m_running = false;
};

} // namespace quorril
