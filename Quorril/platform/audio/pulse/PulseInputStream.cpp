/*
 * Records 16-bit mono from the default input into a QIODevice. Each stream opens on the shared
 * connection with the lock held and waits there until the server accepts or refuses it. The loop
 * thread drains each recorded piece in read() and posts it to the main thread. A stream lost while
 * recording posts `failed` once. Whatever is still queued when close() runs is dropped through the
 * expired `m_open` token.
 */
#include "PulseInputStream.h"

#include "PulseConnection.h"

#include <QCoreApplication>
#include <QIODevice>

namespace quorril {

namespace {
// The server hands on what it recorded about this often.
constexpr int fragmentMs = 50;
} // namespace

// One channel of signed 16-bit little-endian samples at `sampleRate`; the same spec is used for
// the buffer sizes in connect().
PulseInputStream::PulseInputStream(PulseConnection &connection, int sampleRate, QIODevice *sink,
                                   std::function<void()> failed)
    : m_connection(connection), m_spec{PA_SAMPLE_S16LE, uint32_t(sampleRate), 1}, m_sink(sink),
      m_failed(std::move(failed))
{
}

std::unique_ptr<PulseInputStream> PulseInputStream::open(int sampleRate, QIODevice *sink, std::function<void()> failed,
                                                         QString *error)
{
    // The constructor is private, so streams are only made here and are only returned once
    // connected.
    std::unique_ptr<PulseInputStream> stream(
        new PulseInputStream(PulseConnection::shared(), sampleRate, sink, std::move(failed)));
    if (!stream->connect(error))
        return {};
    return stream;
}

PulseInputStream::~PulseInputStream()
{
    close();
}

bool PulseInputStream::connect(QString *error)
{
    PulseConnection::Lock lock(m_connection);
    pa_context *context = m_connection.context(error);
    if (!context)
        return false;
    m_stream = pa_stream_new(context, "Hushwend", &m_spec, nullptr);
    if (!m_stream) {
        *error = QStringLiteral("The sound server refused the input stream");
        return false;
    }
    pa_stream_set_state_callback(
        m_stream, [](pa_stream *, void *self) { static_cast<PulseInputStream *>(self)->stateChanged(); }, this);
    pa_stream_set_read_callback(
        m_stream, [](pa_stream *, size_t, void *self) { static_cast<PulseInputStream *>(self)->read(); }, this);
    pa_buffer_attr attributes;
    // All fields set to -1 are left to the server's defaults; only the fragment size is chosen.
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    // For example, at 16000 Hz a 50 ms fragment is 16000 × 2 bytes × 0.05 = 1600 bytes. With
    // PA_STREAM_ADJUST_LATENCY the server sizes its own buffering to suit.
    attributes.fragsize = uint32_t(pa_usec_to_bytes(pa_usec_t(fragmentMs) * 1000, &m_spec));
    // Only a request that was sent is waited for; stateChanged() signals the loop on every state
    // change, and a stopped loop ends the wait early.
    if (pa_stream_connect_record(m_stream, nullptr, &attributes, PA_STREAM_ADJUST_LATENCY) == 0)
        m_connection.waitUntil([this] { return pa_stream_get_state(m_stream) != PA_STREAM_CREATING; });
    if (pa_stream_get_state(m_stream) == PA_STREAM_READY) {
        // From here on, a failure of the stream is reported through `failed` rather than through
        // `error`.
        m_recording = true;
        return true;
    }
    *error = QStringLiteral("The sound server refused the input stream");
    // Removes the callbacks and frees the half-made stream, so the destructor finds nothing left
    // to close.
    release();
    return false;
}

void PulseInputStream::read()
{
    QByteArray pcm;
    const void *data = nullptr;
    size_t bytes = 0;
    // Takes every fragment the server has ready in one callback; each peek, even one that found a
    // hole, must be followed by pa_stream_drop before the next one is returned.
    while (pa_stream_peek(m_stream, &data, &bytes) == 0 && bytes > 0) {
        // No data with a size is a gap in the recording: silence.
        if (data)
            pcm.append(static_cast<const char *>(data), qsizetype(bytes));
        else
            pcm.append(qsizetype(bytes), '\0');
        pa_stream_drop(m_stream);
    }
    if (pcm.isEmpty())
        return;
    // The sink is written on the main thread. The weak token lets a piece that arrives after
    // close() be discarded instead of reaching a sink whose owner has closed this stream.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [open = std::weak_ptr<const bool>(m_open), sink = m_sink, pcm] {
            if (!open.expired())
                sink->write(pcm);
        },
        Qt::QueuedConnection);
}

void PulseInputStream::stateChanged()
{
    // Wakes connect()'s wait on every change, including the final READY or FAILED.
    m_connection.signal();
    const pa_stream_state_t state = pa_stream_get_state(m_stream);
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED)
        return;
    // A stream that never opened says so to its opener instead.
    if (!m_recording)
        return;
    // Cleared first so a FAILED followed by TERMINATED reports only once.
    m_recording = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [open = std::weak_ptr<const bool>(m_open), failed = m_failed] {
            if (!open.expired())
                failed();
        },
        Qt::QueuedConnection);
}

bool PulseInputStream::isStopped() const
{
    // Reads the stream's state under the lock because it changes on the loop thread.
    PulseConnection::Lock lock(m_connection);
    return !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY;
}

qint64 PulseInputStream::close()
{
    {
        // Once released, no callback can run for this stream, so nothing new is queued after the
        // token expires below.
        PulseConnection::Lock lock(m_connection);
        release();
    }
    m_open.reset();
    // An input stream holds nothing to play back, so it always reports 0.
    return 0;
}

void PulseInputStream::release()
{
    if (!m_stream)
        return;
    // Callbacks are removed first: the stream may live on inside libpulse after unref, and must
    // never call into this object once it is gone.
    pa_stream_set_state_callback(m_stream, nullptr, nullptr);
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    // Disconnecting sends to the server, which is skipped once the loop has stopped or the stream
    // is no longer ready.
    if (m_connection.isRunning() && pa_stream_get_state(m_stream) == PA_STREAM_READY)
        pa_stream_disconnect(m_stream);
    pa_stream_unref(m_stream);
    m_stream = nullptr;
}

} // namespace quorril
