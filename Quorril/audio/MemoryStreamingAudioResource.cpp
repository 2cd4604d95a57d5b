/*
 * Serves a media player's loading requests from an in-memory window that slides over a single
 * download. start() opens an AudioTransfer whose accepted, readyRead and finished signals drive
 * accept, pull and complete. accept fixes the content type and length, putting a WAVE header in
 * front for PCM. pull copies bytes into the window only while less than a window's worth lies
 * ahead of the lowest offset any request still wants, and append lets go of bytes behind that
 * offset. serviceRequests answers each waiting request from the window, finishes the satisfied
 * ones and queues another pull, since requests that moved on may free room.
 */
#include "MemoryStreamingAudioResource.h"

#include "AudioDownload.h"
#include "AudioTransfer.h"
#include "WavEncoder.h"

#include <QUuid>

namespace quorril {

namespace {
// The media types announced to the player (generic data until the response arrives).
const QString genericDataType = QStringLiteral("application/octet-stream");
const QString mp3Type = QStringLiteral("audio/mpeg");
const QString wavType = QStringLiteral("audio/wav");

// Layer III kbps for each four-bit bitrate index: the first table for MPEG-1, the second for
// MPEG-2 and 2.5. Entries 0 and 15 are never read because mp3AudioInfo skips those indices.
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
    dropTransfer();
}

QUrl MemoryStreamingAudioResource::assetURL() const
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString extension = m_format.kind == MemoryStreamingAudioFormat::Kind::mp3 ? "mp3" : "wav";
    return QUrl(QStringLiteral("memory-audio://stream/%1.%2").arg(id, extension));
}

void MemoryStreamingAudioResource::start()
{
    // A second call does nothing, and so does a call after cancel or after an early failure,
    // because one of these is already set.
    if (m_transfer || m_downloadFinished)
        return;
    const auto &f = m_format;
    const bool mp3 = f.kind == MemoryStreamingAudioFormat::Kind::mp3;
    // PCM is served behind a WAVE header, so its format has to fit one.
    const bool pcmFits = mp3
                         || (f.sampleRate > 0 && f.channels > 0 && f.bitsPerSample > 0
                             && !WavEncoder::header(0, uint32_t(f.sampleRate), uint32_t(f.channels),
                                                    uint32_t(f.bitsPerSample))
                                     .isEmpty());
    // An unplayable address and an unfitting PCM format both fail at once; if both hold, the
    // format error is the one reported. Marking the download finished makes requests that arrive
    // later fail with this error in shouldWaitForLoadingOfRequestedResource.
    if (!AudioDownload::isPlayableAddress(m_sourceURL) || !pcmFits) {
        m_streamError = AudioStreamError(!pcmFits ? AudioStreamError::Kind::invalidResponse
                                                  : AudioStreamError::Kind::unsupportedAddress);
        m_downloadFinished = true;
        finishAllRequests(*m_streamError);
        return;
    }
    // The PCM cap keeps the body plus the WAVE header within the largest size the constant allows,
    // and under the recitation limit.
    const qint64 maximum = mp3 ? AudioDownload::maximumTrackBytes
                               : std::min(largestPcmByteCount, AudioDownload::maximumRecitationBytes);
    m_transfer = new AudioTransfer(m_sourceURL, maximum, this);
    connect(m_transfer, &AudioTransfer::accepted, this, &MemoryStreamingAudioResource::accept);
    connect(m_transfer, &AudioTransfer::readyRead, this, &MemoryStreamingAudioResource::pull);
    connect(m_transfer, &AudioTransfer::finished, this, &MemoryStreamingAudioResource::complete);
    m_transfer->start();
}

void MemoryStreamingAudioResource::accept(qint64 length)
{
    if (m_format.kind == MemoryStreamingAudioFormat::Kind::mp3) {
        // For MP3 the announced length is the body length as the transfer reports it.
        m_contentLength = length;
        m_contentType = mp3Type;
    } else {
        // The header is built for the announced body length and goes at the front of the window,
        // so window offset 0 is the header's first byte and every request offset counts it. For
        // example, a 48,000-byte body behind a 44-byte header gives m_contentLength 48,044. The
        // header skips append, so m_receivedBodyBytes counts only body bytes.
        const QByteArray header = WavEncoder::header(length, uint32_t(m_format.sampleRate),
                                                     uint32_t(m_format.channels), uint32_t(m_format.bitsPerSample));
        m_pcmHeaderByteCount = header.size();
        m_window.append(header);
        m_contentLength = header.size() + length;
        m_contentType = wavType;
    }
    // Until this is set, serviceRequests returns at once, so early requests wait until the type
    // and length are known.
    m_responseReceived = true;
    serviceRequests();
}

qint64 MemoryStreamingAudioResource::lowestWantedOffset() const
{
    // With no active data request, bytes already handed out count as consumed, so the window can
    // still slide while the player is between requests.
    qint64 lowest = m_handedOutEnd;
    bool any = false;
    for (const QPointer<MediaLoadingRequest> &request : m_loadingRequests) {
        if (!request || request->isFinished() || !request->hasDataRequest())
            continue;
        const auto &data = request->dataRequest();
        // The later of the two offsets is what the request still needs. For example, requested
        // 1,000 with current 1,500 means 500 bytes were delivered, so 1,500 is wanted.
        const qint64 wanted = std::max(data.currentOffset, data.requestedOffset);
        lowest = any ? std::min(lowest, wanted) : wanted;
        any = true;
    }
    return lowest;
}

void MemoryStreamingAudioResource::pull()
{
    // Serving a request can bring the next one, which pulls in turn.
    if (m_pulling)
        return;
    // serviceRequests calls into requests, which may destroy this object. The QPointer ends the
    // loop if that happens, and m_pulling is then left alone because the object is gone.
    m_pulling = true;
    const QPointer<MemoryStreamingAudioResource> self(this);
    while (self && m_transfer) {
        // Example: with an 8 MiB window, the lowest wanted offset at 1 MiB and the buffered end at
        // 9 MiB, ahead is 8 MiB and room is 0, so the transfer is held.
        const qint64 ahead = bufferedEnd() - std::clamp(lowestWantedOffset(), m_windowStart, bufferedEnd());
        const qint64 room = m_windowBytes - ahead;
        const qint64 available = m_transfer->bytesAvailable();
        // The hold is lifted by a later pull, once requests have moved on and room is positive
        // again.
        m_transfer->setHeld(room <= 0);
        if (room <= 0 || available == 0)
            break;
        // Reading at most room keeps what lies ahead of the requests within m_windowBytes.
        append(m_transfer->read(std::min(room, available)));
        serviceRequests();
    }
    if (self)
        m_pulling = false;
}

void MemoryStreamingAudioResource::append(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    // Only MP3 needs the head, for finding the first frame; it stops growing at 128 KiB.
    if (m_format.kind == MemoryStreamingAudioFormat::Kind::mp3 && m_head.size() < 131072)
        m_head.append(data.left(131072 - m_head.size()));
    m_receivedBodyBytes += data.size();
    m_window.append(data);
    // A file within the window stays whole; beyond it, what every request
    // has moved past goes, a good share at a time.
    const qint64 behind = std::clamp(lowestWantedOffset(), m_windowStart, bufferedEnd()) - m_windowStart;
    // With the default 8 MiB window, the threshold is min(2 MiB, 1 MiB) = 1 MiB. Bytes are dropped
    // only when the window exceeds 8 MiB and at least 1 MiB lies behind the lowest wanted offset.
    // With a 64 KiB window the threshold is 16 KiB.
    if (m_window.size() > m_windowBytes && behind >= std::min<qint64>(m_windowBytes / 4, 1 << 20)) {
        m_window.remove(0, behind);
        m_windowStart += behind;
    }
}

void MemoryStreamingAudioResource::complete(const std::optional<AudioStreamError> &error)
{
    dropTransfer();
    // A broken download must not look like a short file: requests get what
    // arrived, then fail, instead of finishing as if the file ended there.
    if (error && !m_streamError)
        m_streamError = error;
    // This pass runs while m_downloadFinished is still false, so no request counts as complete
    // just because it reached the buffered end. finishAllRequests then fails every request that
    // remains.
    if (m_streamError)
        serviceRequests();
    m_downloadFinished = true;
    if (m_streamError)
        finishAllRequests(*m_streamError);
    else
        serviceRequests();
}

void MemoryStreamingAudioResource::dropTransfer()
{
    AudioTransfer::discard(m_transfer);
}

void MemoryStreamingAudioResource::cancel()
{
    dropTransfer();
    // The error and the finished flag also make a later start() do nothing and make new requests
    // fail as cancelled.
    m_streamError = AudioStreamError(AudioStreamError::Kind::cancelled);
    m_downloadFinished = true;
    finishAllRequests(*m_streamError);
    // With the buffers emptied, heldByteCount and estimatedBufferedDuration both fall to 0.
    m_window = {};
    m_head = {};
    m_receivedBodyBytes = 0;
}

bool MemoryStreamingAudioResource::shouldWaitForLoadingOfRequestedResource(MediaLoadingRequest *request)
{
    m_loadingRequests.append(request);
    if (m_downloadFinished && m_streamError)
        finishAllRequests(*m_streamError);
    else
        serviceRequests();
    // Every request is kept until it is served, cancelled or failed.
    return true;
}

void MemoryStreamingAudioResource::didCancelLoadingRequest(MediaLoadingRequest *request)
{
    // Removes every entry for this request, not just the first.
    m_loadingRequests.removeIf([request](const QPointer<MediaLoadingRequest> &r) { return r == request; });
}

void MemoryStreamingAudioResource::serviceRequests()
{
    if (!m_responseReceived)
        return;
    const qint64 buffered = bufferedEnd();
    // Answering a request can bring another one: this pass serves those there were.
    const QList<QPointer<MediaLoadingRequest>> requests = m_loadingRequests;
    QList<MediaLoadingRequest *> done;
    for (const QPointer<MediaLoadingRequest> &pointer : requests) {
        MediaLoadingRequest *request = pointer.data();
        if (!request || request->isFinished()) {
            done << request;
            continue;
        }
        // Content information is answered on each pass for as long as the request asks for it.
        if (request->hasContentInformationRequest())
            request->setContentInformation({m_contentType, m_contentLength, true});
        if (!request->hasDataRequest()) {
            request->finishLoading();
            done << request;
            continue;
        }
        const auto &data = request->dataRequest();
        const qint64 start = std::max(data.currentOffset, data.requestedOffset);
        // The bytes before m_windowStart were let go, so a request that seeks back behind the
        // window fails instead of waiting.
        if (start < m_windowStart) {
            request->finishLoading(AudioStreamError(AudioStreamError::Kind::rangeReleased));
            done << request;
            continue;
        }
        if (start < buffered) {
            // A request for everything up to the end is bounded by the content length; a ranged
            // request is bounded by its own end. Only bytes already buffered are given.
            const qint64 end = data.requestsAllDataToEndOfResource ? m_contentLength
                                                                   : data.requestedOffset + data.requestedLength;
            const qint64 upTo = std::min(end, buffered);
            if (start < upTo) {
                m_handedOutEnd = std::max(m_handedOutEnd, upTo);
                // The window index is start minus m_windowStart. For example, a window starting at
                // 1,048,576 and a request at 1,050,000 read from index 1,424.
                request->respond(m_window.mid(start - m_windowStart, upTo - start));
            }
        }
        if (!pointer)
            continue; // its requester let it go while taking the bytes
        // The offset is read again because the respond call may have moved it.
        const qint64 current = request->dataRequest().currentOffset;
        // A request for everything to the end completes only after the download ends, at the
        // content length or at the buffered end if less arrived. A ranged request completes at its
        // own end, or at the buffered end once nothing more will come.
        const bool complete = data.requestsAllDataToEndOfResource
                                  ? m_downloadFinished && (current >= m_contentLength || current >= buffered)
                                  : current >= data.requestedOffset + data.requestedLength
                                        || (m_downloadFinished && current >= buffered);
        if (complete) {
            request->finishLoading();
            done << request;
        }
    }
    // Null entries and those finished in this pass leave the list; a request appended during the
    // pass stays. The following pull is queued so it runs after this call unwinds, and it is
    // skipped while pull is already looping.
    m_loadingRequests.removeIf([&done](const QPointer<MediaLoadingRequest> &r) {
        return !r || done.contains(r.data());
    });
    // Requests that moved on may leave room for more of the download.
    if (m_transfer && !m_pulling)
        QMetaObject::invokeMethod(this, &MemoryStreamingAudioResource::pull, Qt::QueuedConnection);
}

void MemoryStreamingAudioResource::finishAllRequests(const AudioStreamError &error)
{
    // The member is emptied before any request is finished, so a request added from inside
    // finishLoading is not in this loop.
    const auto requests = std::exchange(m_loadingRequests, {});
    for (const QPointer<MediaLoadingRequest> &request : requests) {
        if (request)
            request->finishLoading(error);
    }
}

double MemoryStreamingAudioResource::estimatedBufferedDuration() const
{
    if (m_format.kind == MemoryStreamingAudioFormat::Kind::mp3) {
        const auto info = mp3AudioInfo(m_head);
        // No frame header found, or a bitrate below 1, gives no estimate.
        if (!info || info->bitrateKbps < 1)
            return 0;
        // Bytes before the first frame are not audio. Example: 1,600,000 received bytes at 128
        // kbps with the frame at offset 0 give 12,800,000 bits / 128,000 = 100 seconds.
        return double(std::max<qint64>(m_receivedBodyBytes - info->firstFrameOffset, 0)) * 8
               / (double(info->bitrateKbps) * 1000);
    }
    const qint64 product = qint64(m_format.sampleRate) * m_format.channels * m_format.bitsPerSample;
    // This guards against a zero or negative format, which would make bytesPerSecond 0.
    if (product < 8)
        return 0;
    // Example: 24,000 Hz × 1 channel × 16 bits = 384,000 bits, or 48,000 bytes per second.
    const qint64 bytesPerSecond = product / 8;
    return double(m_receivedBodyBytes) / double(bytesPerSecond);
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
        // The frame sync: a 0xFF byte, then a second byte with its top three bits set.
        if (b0 != 0xFF || b1 < 0xE0)
            continue;
        // In the MPEG audio header, version 1 is reserved and 3 is MPEG-1; layer 1 is Layer III.
        // Bitrate indices 0 and 15 carry no usable kbps.
        const unsigned version = (b1 >> 3) & 3;
        const unsigned layer = (b1 >> 1) & 3;
        const unsigned index = b2 >> 4;
        if (version == 1 || layer != 1 || index == 0 || index == 15)
            continue;
        const int kbps = version == 3 ? mpeg1Layer3Kbps[index] : mpeg2Layer3Kbps[index];
        // Only the first frame's bitrate is taken; the duration estimate applies it to every byte
        // after that frame.
        return Mp3AudioInfo{kbps, i};
    }
    return std::nullopt;
}

} // namespace quorril
