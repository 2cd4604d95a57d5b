/*
 * Plays 16-bit mono through the default output by pulling from a QIODevice whenever the server
 * asks. Buffer sizes come from targetMs and requestMs. feed() runs on the loop thread, applies the
 * volume in software and counts the bytes written. heldBytes() and close() compare that count with
 * the server's clock or read index to tell how much was written but not yet heard. Every field
 * that feed() touches changes only with the connection locked.
 */
#include "PulseOutputStream.h"

#include "PulseConnection.h"

#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace quorril {

namespace {
void scaleSamples(char *data, qint64 bytes, float volume)
{
    for (qint64 i = 0; i + 1 < bytes; i += 2) {
        const float scaled = std::round(float(qFromLittleEndian<qint16>(data + i)) * volume);
        qToLittleEndian<qint16>(qint16(std::clamp(scaled, -32768.0f, 32767.0f)), data + i);
    }
}
} // namespace

PulseOutputStream::PulseOutputStream(PulseConnection &connection, int sampleRate, float volume, QIODevice *source)
    : m_connection(connection), m_spec{PA_SAMPLE_S16LE, uint32_t(sampleRate), 1}, m_source(source), m_volume(volume)
{
}

std::unique_ptr<PulseOutputStream> PulseOutputStream::open(int sampleRate, float volume, QIODevice *source,
                                                           QString *error)
{
    std::unique_ptr<PulseOutputStream> stream(
        new PulseOutputStream(PulseConnection::shared(), sampleRate, volume, source));
    if (!stream->connect(error))
        return {};
    return stream;
}

PulseOutputStream::~PulseOutputStream()
{
    // The destructor only releases; close() is what corks first and measures what was left
    // unheard.
    PulseConnection::Lock lock(m_connection);
    release();
}

bool PulseOutputStream::connect(QString *error)
{
    PulseConnection::Lock lock(m_connection);
    pa_context *context = m_connection.context(error);
    if (!context)
        return false;
    m_stream = pa_stream_new(context, "Hushwend", &m_spec, nullptr);
    if (!m_stream) {
        *error = QStringLiteral("The sound server refused the stream");
        return false;
    }
    pa_stream_set_state_callback(
        m_stream, [](pa_stream *, void *self) { static_cast<PulseOutputStream *>(self)->m_connection.signal(); },
        this);
    pa_stream_set_write_callback(
        m_stream, [](pa_stream *, size_t bytes, void *self) { static_cast<PulseOutputStream *>(self)->feed(bytes); },
        this);
    // The target is the whole way to the speaker: the server keeps about half
    // in the device and the rest in the stream, and asks again once a request's
    // worth has played.
    pa_buffer_attr attributes;
    // With -1 the server chooses the maximum length and the prefill; only the target and the
    // request size are chosen here.
    attributes.maxlength = uint32_t(-1);
    // For example, at 48000 Hz the target is 48000 × 2 × 0.3 = 28800 bytes and a request, below,
    // is 9600 bytes.
    attributes.tlength = uint32_t(pa_usec_to_bytes(pa_usec_t(targetMs) * 1000, &m_spec));
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(pa_usec_to_bytes(pa_usec_t(requestMs) * 1000, &m_spec));
    attributes.fragsize = uint32_t(-1);
    // Timing is kept up to date and interpolated between updates, so that pa_stream_get_time in
    // heldWhenLocked() advances smoothly without asking the server each time.
    const auto flags = pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE
                                         | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(m_stream, nullptr, &attributes, flags, nullptr, nullptr) == 0)
        m_connection.waitUntil([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; });
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY)
        return true;
    *error = QStringLiteral("The sound server refused the stream");
    release();
    return false;
}

void PulseOutputStream::feed(size_t bytes)
{
    // A request shorter than one sample is left for the next one.
    while (bytes >= 2) {
        void *buffer = nullptr;
        size_t size = bytes;
        // The server may hand back a smaller buffer than was asked for; `size` then holds what it
        // gave.
        if (pa_stream_begin_write(m_stream, &buffer, &size) < 0 || !buffer)
            return;
        // Rounded down to an even count so that only whole 16-bit samples are read and written.
        size &= ~size_t(1);
        const qint64 read = size ? m_source->read(static_cast<char *>(buffer), qint64(size)) : 0;
        // With nothing to read, the buffer is given back and nothing is queued; the server asks
        // again later, and the sound may break up meanwhile.
        if (read <= 0) {
            pa_stream_cancel_write(m_stream);
            return;
        }
        // m_volume is read here on the loop thread with the lock held, which is why setVolume()
        // takes the lock.
        if (m_volume != 1.0f)
            scaleSamples(static_cast<char *>(buffer), read, m_volume);
        if (pa_stream_write(m_stream, buffer, size_t(read), nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        m_written += read;
        // For example, a request of 9600 bytes answered with 4000 leaves 5600, and the loop then
        // asks for another buffer. min() keeps the count from wrapping if a read returned more
        // than was asked for.
        bytes -= std::min(bytes, size_t(read));
    }
}

bool PulseOutputStream::isStopped() const
{
    PulseConnection::Lock lock(m_connection);
    return !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY;
}

qint64 PulseOutputStream::heldBytes() const
{
    PulseConnection::Lock lock(m_connection);
    return heldWhenLocked();
}

// What was written and not yet heard: the server's clock, moved on from its
// last timing by libpulse, counts what the speaker has played.
qint64 PulseOutputStream::heldWhenLocked() const
{
    pa_usec_t played = 0;
    // When the server has no timing yet, the last heard count stays as it was.
    if (m_stream && pa_stream_get_time(m_stream, &played) == 0)
        m_heard = qint64(pa_usec_to_bytes(played, &m_spec));
    // For example, 28800 bytes written and 200 ms played at 48000 Hz (19200 bytes) leave 9600
    // held; the clamp keeps the result within 0 and what was written.
    return std::clamp<qint64>(m_written - m_heard, 0, m_written);
}

qint64 PulseOutputStream::close()
{
    PulseConnection::Lock lock(m_connection);
    if (!m_stream)
        return 0;
    // The estimate from the clock is the answer whenever the server cannot be asked below.
    qint64 held = heldWhenLocked();
    // Corked, the server stops the stream and takes back what the device had
    // not played yet; its read index then counts exactly what was heard.
    if (m_connection.isRunning() && pa_stream_get_state(m_stream) == PA_STREAM_READY
        && m_connection.finish(pa_stream_cork(m_stream, 1, nullptr, nullptr))
        && m_connection.finish(pa_stream_update_timing_info(m_stream, nullptr, nullptr))) {
        const pa_timing_info *timing = pa_stream_get_timing_info(m_stream);
        if (timing && !timing->read_index_corrupt)
            held = std::clamp<qint64>(m_written - timing->read_index, 0, m_written);
    }
    release();
    return held;
}

void PulseOutputStream::release()
{
    if (!m_stream)
        return;
    // Callbacks are removed before unref, so no later request from the server can reach this
    // object.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_write_callback(m_stream, nullptr, nullptr);
    // Disconnecting sends to the server, which is skipped once the loop has stopped or the stream
    // is no longer ready.
    if (m_connection.isRunning() && pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

void PulseOutputStream::setVolume(float volume)
{
    // The lock keeps feed() from reading the volume while it changes.
    PulseConnection::Lock lock(m_connection);
    m_volume = volume;
}

} // namespace quorril
