#pragma once

#include "platform/audio/AudioDeviceBackend.h"

#include <pulse/stream.h>

#include <memory>

namespace quorril {

class PulseConnection;

// A libpulse playback stream of 16-bit mono on the default output, pulling
// from our device on the connection's thread whenever the server asks. The
// server holds about 300 ms and asks for at least 100 ms at a time, so the
// process wakes about ten times a second for it.
class PulseOutputStream final : public AudioStream {
public:
    static constexpr int targetMs = 300;
    static constexpr int requestMs = 100;

    // Null, with `error` set, when the server cannot be reached or refuses
    // the stream.
    static std::unique_ptr<PulseOutputStream> open(int sampleRate, float volume, QIODevice *source, QString *error);
    ~PulseOutputStream() override;

    bool isStopped() const override;
    qint64 heldBytes() const override;
    qint64 close() override;
    void setVolume(float volume) override;

private:
    PulseOutputStream(PulseConnection &connection, int sampleRate, float volume, QIODevice *source);
    bool connect(QString *error);
    // On the connection's thread, when the server asks for `bytes`.
    void feed(size_t bytes);
    qint64 heldWhenLocked() const;
    void release();

    PulseConnection &m_connection;
    pa_sample_spec m_spec;
    QIODevice *m_source;
    // Everything below changes with the connection locked.
    pa_stream *m_stream = nullptr;
    float m_volume;
    qint64 m_written = 0;
    mutable qint64 m_heard = 0; // as of the last timing the server gave
};

} // namespace quorril
