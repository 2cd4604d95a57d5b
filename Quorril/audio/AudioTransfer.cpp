/*
 * Runs one bounded HTTP download of audio and lets its owner pull the body in pieces. start()
 * sends the request, and checkResponse() accepts or refuses the response from its headers. Only
 * after acceptance does readyRead reach the owner and read() return bytes. Every report goes
 * through end(), which sets m_ended so that every later path returns early; a finished reply is
 * reported only after its buffered bytes have been read, through reportEndIfRead(). The
 * single-shot stall timer restarts on each arrival and stops while the transfer is held, finished
 * or ended.
 */
#include "AudioTransfer.h"

#include "AudioDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace quorril {

AudioTransfer::AudioTransfer(const QUrl &url, qint64 maximumBytes, QObject *parent)
    : QObject(parent), m_url(url), m_maximumBytes(maximumBytes)
{
    // Single-shot, so each arrival restarts a full countdown; if it runs out with no new data,
    // stalled() ends the transfer.
    m_stall.setSingleShot(true);
    m_stall.setInterval(AudioDownload::transferTimeoutMs);
    connect(&m_stall, &QTimer::timeout, this, &AudioTransfer::stalled);
}

AudioTransfer::~AudioTransfer()
{
    // Sets m_ended and drops any live reply, so nothing is emitted while this object is destroyed.
    cancel();
}

void AudioTransfer::start()
{
    // Already started, or cancelled or ended: a second call does nothing.
    if (m_network || m_ended)
        return;
    if (!AudioDownload::isPlayableAddress(m_url)) {
        // Reported like every other end: on the next turn of the event loop.
        QMetaObject::invokeMethod(
            this, [this] { end(AudioStreamError(AudioStreamError::Kind::unsupportedAddress)); },
            Qt::QueuedConnection);
        return;
    }
    m_network = AudioDownload::makeNetworkManager(this);
    m_reply = m_network->get(AudioDownload::makeRequest(m_url));
    // Limits what Qt holds unread; once the owner stops reading, Qt stops reading from the socket,
    // so a fast server waits.
    m_reply->setReadBufferSize(readBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &AudioTransfer::checkResponse);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // Body bytes can arrive before the headers were judged; checkResponse may drop the reply,
        // hence the second test before passing the signal on.
        if (!m_accepted)
            checkResponse();
        if (!m_accepted || !m_reply)
            return;
        updateStallTimer();
        Q_EMIT readyRead();
    });
    connect(m_reply, &QNetworkReply::finished, this, &AudioTransfer::replyFinished);
    // Arms the stall timer for the wait before any response arrives.
    updateStallTimer();
}

void AudioTransfer::cancel()
{
    // Set before dropping the reply, so end() and every handler stay silent afterwards.
    m_ended = true;
    m_stall.stop();
    dropReply();
}

void AudioTransfer::discard(QPointer<AudioTransfer> &transfer)
{
    if (!transfer)
        return;
    // Cutting all the transfer's connections and cancelling it keeps any queued report from
    // reaching the owner; deleteLater allows the owner to be inside one of its signals.
    transfer->disconnect();
    transfer->cancel();
    transfer->deleteLater();
    transfer = nullptr;
}

void AudioTransfer::dropReply()
{
    if (!m_reply)
        return;
    // Disconnects before abort(), because abort emits finished and would otherwise re-enter
    // replyFinished.
    m_reply->disconnect(this);
    if (!m_reply->isFinished())
        m_reply->abort();
    // deleteLater, since this can run inside one of the reply's own signals.
    m_reply->deleteLater();
    m_reply = nullptr;
}

qint64 AudioTransfer::bytesAvailable() const
{
    // Zero until the response is accepted, so the owner never sees bytes of a refused response.
    return m_accepted && m_reply ? m_reply->bytesAvailable() : 0;
}

QByteArray AudioTransfer::read(qint64 maximumBytes)
{
    if (!m_accepted || !m_reply || m_ended)
        return {};
    const QByteArray data = m_reply->read(maximumBytes);
    m_readBytes += data.size();
    // Counts what was actually read. With maximumBytes 1000 and an accepted length of 900, a read
    // that brings the total to 1001 ends the transfer as audioTooLarge.
    if (m_readBytes > m_maximumBytes) {
        // The server sends far more than any track it may announce.
        m_error = AudioStreamError(AudioStreamError::Kind::audioTooLarge);
        // With the reply gone, reportEndIfRead ends with m_error on the next event-loop turn, like
        // every other end.
        m_replyFinished = true;
        dropReply();
        QMetaObject::invokeMethod(this, &AudioTransfer::reportEndIfRead, Qt::QueuedConnection);
        return {};
    }
    // The reply had already finished and this read drained it, so the end is reported; it is
    // queued so that this read returns before finished arrives.
    if (m_replyFinished && m_reply->bytesAvailable() == 0)
        QMetaObject::invokeMethod(this, &AudioTransfer::reportEndIfRead, Qt::QueuedConnection);
    return data;
}

void AudioTransfer::setHeld(bool held)
{
    m_held = held;
    updateStallTimer();
}

void AudioTransfer::updateStallTimer()
{
    // Only a download that the owner waits for can stall.
    if (m_reply && !m_replyFinished && !m_held && !m_ended)
        m_stall.start();
    else
        m_stall.stop();
}

void AudioTransfer::checkResponse()
{
    // A redirect is not judged; acceptance waits for a response that is not a redirect.
    if (m_accepted || m_ended || !m_reply || AudioDownload::isRedirect(m_reply))
        return;
    const std::optional<qint64> length = AudioDownload::acceptedLength(m_reply);
    // No acceptable length ends the transfer as invalidResponse; one over the limit ends it as
    // audioTooLarge. With maximumBytes 1000, an announced 1200 is refused.
    if (!length || *length > m_maximumBytes) {
        dropReply();
        end(AudioStreamError(length ? AudioStreamError::Kind::audioTooLarge : AudioStreamError::Kind::invalidResponse));
        return;
    }
    m_accepted = true;
    m_length = *length;
    Q_EMIT accepted(*length);
}

void AudioTransfer::replyFinished()
{
    if (!m_reply || m_ended)
        return;
    // A reply can finish before metaDataChanged or readyRead accepted it, so the check runs here;
    // it may end the transfer, hence the second test.
    if (!m_accepted)
        checkResponse();
    if (!m_reply || m_ended)
        return;
    m_replyFinished = true;
    m_stall.stop();
    if (m_reply->error() != QNetworkReply::NoError) {
        // The detail stays out of the log: it names the address.
        m_error = AudioStreamError(AudioStreamError::Kind::transport, m_reply->errorString());
    } else if (m_accepted && m_readBytes + m_reply->bytesAvailable() < m_length) {
        // Qt's HTTP client can report a connection that dropped mid-body as
        // a clean end when the response arrived before it started reading;
        // the body is then shorter than announced.
        m_error = AudioStreamError(AudioStreamError::Kind::transport, QStringLiteral("the body ended early"));
    }
    // Unread bytes hold the end back; read() reports it once they are drained.
    reportEndIfRead();
}

void AudioTransfer::reportEndIfRead()
{
    if (m_replyFinished && !m_ended && (!m_reply || m_reply->bytesAvailable() == 0)) {
        if (m_reply) {
            m_reply->disconnect(this);
            m_reply->deleteLater();
            m_reply = nullptr;
        }
        end(m_error);
    }
}

void AudioTransfer::stalled()
{
    if (m_ended || !m_reply)
        return;
    // The reply is dropped first, so its abort cannot reach replyFinished.
    dropReply();
    end(AudioStreamError(AudioStreamError::Kind::transport, QStringLiteral("no data for 60 s")));
}

void AudioTransfer::end(const std::optional<AudioStreamError> &error)
{
    if (m_ended)
        return;
    // Set before emitting, so a handler of finished that calls back into this object cannot report
    // a second end.
    m_ended = true;
    m_stall.stop();
    Q_EMIT finished(error);
}

} // namespace quorril
