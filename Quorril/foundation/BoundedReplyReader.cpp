#include "BoundedReplyReader.h"

#include <QNetworkReply>

namespace quorril {

BoundedReplyReader::BoundedReplyReader(QNetworkReply *reply, qint64 maxBytes, Sink sink, qint64 bufferBytes)
    : QObject(reply)
    , m_reply(reply)
    , m_sink(std::move(sink))
    , m_maxBytes(maxBytes)
    , m_bufferBytes(bufferBytes)
{
    reply->setReadBufferSize(bufferBytes);
    // Qt's HTTP backend takes the size only once its request has started: at once for a
    // GET, at the next turn of the event loop for a request with a body (a POST).
    QMetaObject::invokeMethod(
        this, [this] { m_reply->setReadBufferSize(m_bufferBytes); }, Qt::QueuedConnection);
    connect(reply, &QNetworkReply::metaDataChanged, this, &BoundedReplyReader::readHeaders);
    connect(reply, &QNetworkReply::readyRead, this, &BoundedReplyReader::readAvailable);
    connect(reply, &QNetworkReply::finished, this, &BoundedReplyReader::drain);
}

void BoundedReplyReader::readHeaders()
{
    bool known = false;
    const qint64 length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    m_announced = known ? length : -1;
    if (m_announced > m_maxBytes && !stopped()) {
        m_overLimit = true;
        stop();
    }
}

void BoundedReplyReader::readAvailable()
{
    bool took = false;
    while (!stopped() && m_reply->bytesAvailable() > 0) {
        const QByteArray piece = m_reply->read(std::min(m_reply->bytesAvailable(), m_bufferBytes));
        if (piece.isEmpty())
            break;
        m_received += piece.size();
        took = true;
        if (m_received > m_maxBytes) {
            m_overLimit = true;
            stop();
        } else if (m_sink) {
            if (!m_sink(piece)) {
                m_sinkFailed = true;
                stop();
            }
        } else {
            m_body.append(piece);
        }
    }
    if (took && !stopped())
        Q_EMIT progress(m_received, m_announced);
}

void BoundedReplyReader::drain()
{
    readAvailable();
}

void BoundedReplyReader::stop()
{
    m_body.clear();
    m_body.squeeze();
    // Not from inside the reply's own signal: an abort there reports the end twice.
    QMetaObject::invokeMethod(m_reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

} // namespace quorril
