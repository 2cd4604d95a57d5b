#include "PCMStreamDownloader.h"

#include "AudioDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace quorril {

PCMStreamDownloader::PCMStreamDownloader(const QUrl &sourceURL, std::function<void(qint64)> onResponse,
                                         std::function<void(const QByteArray &)> onData,
                                         std::function<void(std::optional<AudioStreamError>)> onCompletion,
                                         QObject *parent)
    : QObject(parent),
      m_sourceURL(sourceURL),
      m_onResponse(std::move(onResponse)),
      m_onData(std::move(onData)),
      m_onCompletion(std::move(onCompletion))
{
}

PCMStreamDownloader::~PCMStreamDownloader()
{
    cancel();
}

void PCMStreamDownloader::start()
{
    if (!AudioDownload::isPlayableAddress(m_sourceURL)) {
        // Reported like every other end: on the next turn of the event loop.
        QMetaObject::invokeMethod(
            this, [this] { end(AudioStreamError(AudioStreamError::Kind::unsupportedAddress)); },
            Qt::QueuedConnection);
        return;
    }
    m_network = AudioDownload::makeNetworkManager(this);
    m_reply = m_network->get(AudioDownload::makeRequest(m_sourceURL));
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PCMStreamDownloader::checkResponse);
    connect(m_reply, &QNetworkReply::readyRead, this, &PCMStreamDownloader::receiveData);
    connect(m_reply, &QNetworkReply::finished, this, &PCMStreamDownloader::complete);
}

void PCMStreamDownloader::cancel()
{
    if (!m_reply)
        return;
    m_reply->disconnect(this);
    m_reply->abort();
    m_reply->deleteLater();
    m_reply = nullptr;
}

void PCMStreamDownloader::checkResponse()
{
    if (m_responseIsValid || !m_reply || AudioDownload::isRedirect(m_reply))
        return;
    const std::optional<qint64> length = AudioDownload::acceptedLength(m_reply);
    if (!length) {
        cancel();
        end(AudioStreamError(AudioStreamError::Kind::invalidResponse));
        return;
    }
    if (*length > AudioDownload::maximumBytes) {
        cancel();
        end(AudioStreamError(AudioStreamError::Kind::audioTooLarge));
        return;
    }
    m_responseIsValid = true;
    if (m_onResponse)
        m_onResponse(*length);
}

void PCMStreamDownloader::receiveData()
{
    if (!m_responseIsValid)
        checkResponse();
    if (!m_responseIsValid || !m_reply)
        return;
    const QByteArray data = m_reply->readAll();
    if (!data.isEmpty() && m_onData)
        m_onData(data);
}

void PCMStreamDownloader::complete()
{
    if (!m_reply)
        return;
    receiveData();
    if (!m_reply)
        return;
    // Our own cancel() disconnects first, so a cancellation seen here is the
    // transfer timeout aborting the reply: a transport failure.
    std::optional<AudioStreamError> error;
    if (m_reply->error() != QNetworkReply::NoError)
        error = AudioStreamError(AudioStreamError::Kind::transport, m_reply->errorString());
    m_reply->deleteLater();
    m_reply = nullptr;
    end(error);
}

void PCMStreamDownloader::end(std::optional<AudioStreamError> error)
{
    if (m_onCompletion)
        m_onCompletion(std::move(error));
}

} // namespace quorril
