/*
 * Carries one loading request between a media player and the resource that answers it. The
 * constructor places the data cursor at the requested offset, and respond() moves it forward by
 * each non-empty piece and reports the bytes. finishLoading() ends the request only once,
 * optionally storing an error first; after that, further bytes are ignored.
 */
#include "MediaLoadingRequest.h"

namespace quorril {

MediaLoadingRequest::MediaLoadingRequest(bool wantsContentInformation, std::optional<DataRequest> dataRequest,
                                         QObject *parent)
    : QObject(parent), m_wantsContentInformation(wantsContentInformation), m_dataRequest(dataRequest)
{
    // Starting at requestedOffset means currentOffset minus requestedOffset is the count of bytes
    // delivered.
    if (m_dataRequest)
        m_dataRequest->currentOffset = m_dataRequest->requestedOffset;
}

void MediaLoadingRequest::setContentInformation(const ContentInformation &information)
{
    m_contentInformation = information;
    Q_EMIT contentInformationChanged();
}

void MediaLoadingRequest::respond(const QByteArray &data)
{
    if (m_finished || !m_dataRequest || data.isEmpty())
        return;
    m_dataRequest->currentOffset += data.size();
    Q_EMIT dataReceived(data);
}

void MediaLoadingRequest::finishLoading()
{
    if (m_finished)
        return;
    m_finished = true;
    Q_EMIT finished();
}

void MediaLoadingRequest::finishLoading(const AudioStreamError &error)
{
    if (m_finished)
        return;
    // The error is stored before finished() fires, so listeners can already read it through
    // error().
    m_error = error;
    finishLoading();
}

} // namespace quorril
