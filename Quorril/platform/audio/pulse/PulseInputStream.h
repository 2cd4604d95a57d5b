#pragma once

#include "platform/audio/AudioDeviceBackend.h"

#include <pulse/stream.h>

#include <functional>
#include <memory>

namespace quorril {

class PulseConnection;

// A libpulse record stream of 16-bit mono from the default input, on the
// process's one connection, which connects anew when the server went away:
// every stream opened finds the server that is there now. The server pushes
// on the connection's thread; each piece is handed on to the sink, and a
// stream the server drops calls `failed`, on the main thread.
class PulseInputStream final : public AudioStream {
public:
    // Null, with `error` set, when the server cannot be reached or refuses
    // the stream.
    static std::unique_ptr<PulseInputStream> open(int sampleRate, QIODevice *sink, std::function<void()> failed,
                                                  QString *error);
    ~PulseInputStream() override;

    bool isStopped() const override;
    qint64 heldBytes() const override { return 0; }
    qint64 close() override;
    void setVolume(float) override {}

private:
    PulseInputStream(PulseConnection &connection, int sampleRate, QIODevice *sink, std::function<void()> failed);
    bool connect(QString *error);
    // On the connection's thread.
    void read();
    void stateChanged();
    void release();

    PulseConnection &m_connection;
    pa_sample_spec m_spec;
    QIODevice *m_sink;
    std::function<void()> m_failed;
    // Expires when the stream is closed: what is still queued for the main
    // thread then reaches nobody.
    std::shared_ptr<const bool> m_open = std::make_shared<const bool>(true);
    // Changes with the connection locked.
    pa_stream *m_stream = nullptr;
    bool m_recording = false;
};

} // namespace quorril
