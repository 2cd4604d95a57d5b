#include "MemoryStreamingAudioResource.h"

#include "AudioDownload.h"
#include "WavEncoder.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUuid>

namespace quorril {

namespace {
// The media types announced to the player (generic data until the response arrives).
const QString genericDataType = QStringLiteral("application/octet-stream");
const QString mp3Type = QStringLiteral("audio/mpeg");
const QString wavType = QStringLiteral("audio/wav");

constexpr int mpeg1Layer3Kbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int mpeg2Layer3Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
} // namespace

MemoryStreamingAudioResource::MemoryStreamingAudioResource(const QUrl &sourceURL, MemoryStreamingAudioFormat format,
                                                           QObject *parent)
    : QObject(parent), m_sourceURL(sourceURL), m_format(format), m_contentType(genericDataType)
{
}

MemoryStreamingAudioResource::~MemoryStreamingAudioResource()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

QUrl MemoryStreamingAudioResource::assetURL() const
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString extension = m_format.kind == MemoryStreamingAudioFormat::Kind::mp3 ? "mp3" : "wav";
    return QUrl(QStringLiteral("memory-audio://stream/%1.%2").arg(id, extension));
}

void MemoryStreamingAudioResource::start()
{
    if (m_reply || m_downloadFinished)
        return;
    const auto &f = m_format;
    // PCM is served behind a WAVE header, so its format has to fit one.
    const bool pcmFits = f.kind == MemoryStreamingAudioFormat::Kind::mp3
                         || (f.sampleRate > 0 && f.channels > 0 && f.bitsPerSample > 0
                             && !WavEncoder::header(0, uint32_t(f.sampleRate), uint32_t(f.channels),
                                                    uint32_t(f.bitsPerSample))
                                     .isEmpty());
    if (!AudioDownload::isPlayableAddress(m_sourceURL) || !pcmFits) {
        m_streamError = AudioStreamError(!pcmFits ? AudioStreamError::Kind::invalidResponse
                                                  : AudioStreamError::Kind::unsupportedAddress);
        m_downloadFinished = true;
        finishAllRequests(*m_streamError);
        return;
    }
    m_network = AudioDownload::makeNetworkManager(this);
    m_reply = m_network->get(AudioDownload::makeRequest(m_sourceURL));
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &MemoryStreamingAudioResource::checkResponse);
    connect(m_reply, &QNetworkReply::readyRead, this, &MemoryStreamingAudioResource::receiveData);
    connect(m_reply, &QNetworkReply::finished, this, &MemoryStreamingAudioResource::complete);
}

void MemoryStreamingAudioResource::checkResponse()
{
    if (m_responseReceived || m_downloadFinished || !m_reply || AudioDownload::isRedirect(m_reply))
        return;
    const std::optional<qint64> length = AudioDownload::acceptedLength(m_reply);
    if (!length) {
        reject(AudioStreamError::Kind::invalidResponse);
        return;
    }
    if (m_format.kind == MemoryStreamingAudioFormat::Kind::mp3) {
        if (*length > AudioDownload::maximumBytes) {
            reject(AudioStreamError::Kind::audioTooLarge);
            return;
        }
        m_contentLength = *length;
        m_contentType = mp3Type;
    } else {
        if (*length > largestPcmByteCount || *length > AudioDownload::maximumBytes) {
            reject(AudioStreamError::Kind::audioTooLarge);
            return;
        }
        const QByteArray header = WavEncoder::header(*length, uint32_t(m_format.sampleRate),
                                                     uint32_t(m_format.channels), uint32_t(m_format.bitsPerSample));
        m_pcmHeaderByteCount = header.size();
        m_bufferedData.append(header);
        m_contentLength = header.size() + *length;
        m_contentType = wavType;
    }
    m_responseReceived = true;
    serviceRequests();
}

void MemoryStreamingAudioResource::reject(const AudioStreamError &error)
{
    m_streamError = error;
    m_downloadFinished = true;
    finishAllRequests(error);
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void MemoryStreamingAudioResource::receiveData()
{
    if (!m_reply)
        return;
    if (!m_responseReceived)
        checkResponse();
    if (!m_responseReceived || !m_reply)
        return;
    const QByteArray data = m_reply->readAll();
    if (m_bufferedData.size() - m_pcmHeaderByteCount + data.size() > AudioDownload::maximumBytes) {
        // The server sends far more than it announced.
        reject(AudioStreamError::Kind::audioTooLarge);
        return;
    }
    m_bufferedData.append(data);
    serviceRequests();
}

void MemoryStreamingAudioResource::complete()
{
    if (!m_reply)
        return;
    if (!m_responseReceived && !m_downloadFinished)
        checkResponse();
    if (!m_reply)
        return; // rejected just now
    if (m_responseReceived)
        receiveData();
    if (!m_reply)
        return;
    const QNetworkReply::NetworkError error = m_reply->error();
    // cancel() and reject() disconnect before aborting, so a cancellation
    // seen here is the transfer timeout: a transport failure.
    if (error != QNetworkReply::NoError)
        m_streamError = AudioStreamError(AudioStreamError::Kind::transport, m_reply->errorString());
    m_reply->deleteLater();
    m_reply = nullptr;
    // A broken download must not look like a short file: requests get what
    // arrived, then fail, instead of finishing as if the file ended there.
    if (m_streamError)
        serviceRequests();
    m_downloadFinished = true;
    if (m_streamError)
        finishAllRequests(*m_streamError);
    else
        serviceRequests();
}

void MemoryStreamingAudioResource::cancel()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    m_streamError = AudioStreamError(AudioStreamError::Kind::cancelled);
    m_downloadFinished = true;
    finishAllRequests(*m_streamError);
    m_bufferedData.clear();
}

bool MemoryStreamingAudioResource::shouldWaitForLoadingOfRequestedResource(MediaLoadingRequest *request)
{
    m_loadingRequests.append(request);
    if (m_downloadFinished && m_streamError)
        finishAllRequests(*m_streamError);
    else
        serviceRequests();
    return true;
}

void MemoryStreamingAudioResource::didCancelLoadingRequest(MediaLoadingRequest *request)
{
    m_loadingRequests.removeIf([request](const QPointer<MediaLoadingRequest> &r) { return r == request; });
}

void MemoryStreamingAudioResource::serviceRequests()
{
    if (!m_responseReceived)
        return;
    const qint64 buffered = m_bufferedData.size();
    QList<MediaLoadingRequest *> done;
    for (const QPointer<MediaLoadingRequest> &pointer : std::as_const(m_loadingRequests)) {
        MediaLoadingRequest *request = pointer.data();
        if (!request || request->isFinished()) {
            done << request;
            continue;
        }
        if (request->hasContentInformationRequest())
            request->setContentInformation({m_contentType, m_contentLength, true});
        if (!request->hasDataRequest()) {
            request->finishLoading();
            done << request;
            continue;
        }
        const auto &data = request->dataRequest();
        const qint64 start = std::max(data.currentOffset, data.requestedOffset);
        if (start < buffered) {
            const qint64 end = data.requestsAllDataToEndOfResource ? m_contentLength
                                                                   : data.requestedOffset + data.requestedLength;
            const qint64 upTo = std::min(end, buffered);
            if (start < upTo)
                request->respond(m_bufferedData.mid(start, upTo - start));
        }
        const qint64 current = request->dataRequest().currentOffset;
        const bool complete = data.requestsAllDataToEndOfResource
                                  ? m_downloadFinished && (current >= m_contentLength || current >= buffered)
                                  : current >= data.requestedOffset + data.requestedLength
                                        || (m_downloadFinished && current >= buffered);
        if (complete) {
            request->finishLoading();
            done << request;
        }
    }
    m_loadingRequests.removeIf([&done](const QPointer<MediaLoadingRequest> &r) {
        return !r || done.contains(r.data());
    });
}

void MemoryStreamingAudioResource::finishAllRequests(const AudioStreamError &error)
{
    const auto requests = std::exchange(m_loadingRequests, {});
    for (const QPointer<MediaLoadingRequest> &request : requests) {
        if (request)
            request->finishLoading(error);
    }
}

double MemoryStreamingAudioResource::estimatedBufferedDuration() const
{
    if (m_format.kind == MemoryStreamingAudioFormat::Kind::mp3) {
        const auto info = mp3AudioInfo(m_bufferedData);
        if (!info || info->bitrateKbps < 1)
            return 0;
        return double(std::max<qint64>(m_bufferedData.size() - info->firstFrameOffset, 0)) * 8
               / (double(info->bitrateKbps) * 1000);
    }
    const qint64 product = qint64(m_format.sampleRate) * m_format.channels * m_format.bitsPerSample;
    if (product < 8)
        return 0;
    const qint64 bytesPerSecond = product / 8;
    return double(std::max<qint64>(m_bufferedData.size() - m_pcmHeaderByteCount, 0)) / double(bytesPerSecond);
}

std::optional<MemoryStreamingAudioResource::Mp3AudioInfo> MemoryStreamingAudioResource::mp3AudioInfo(
    const QByteArray &data)
{
    if (data.size() < 4)
        return std::nullopt;
    const qsizetype n = std::min<qsizetype>(data.size(), 131072);
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.constData());
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        const unsigned b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        if (b0 != 0xFF || b1 < 0xE0)
            continue;
        const unsigned version = (b1 >> 3) & 3;
        const unsigned layer = (b1 >> 1) & 3;
        const unsigned index = b2 >> 4;
        if (version == 1 || layer != 1 || index == 0 || index == 15)
            continue;
        const int kbps = version == 3 ? mpeg1Layer3Kbps[index] : mpeg2Layer3Kbps[index];
        return Mp3AudioInfo{kbps, i};
    }
    return std::nullopt;
}

} // namespace quorril
