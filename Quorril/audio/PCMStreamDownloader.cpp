/*
 * Wraps an AudioTransfer for headerless PCM and forwards its accepted length, body pieces and end
 * to three owner callbacks. deliver drains what is available in a loop and stops when held,
 * cancelled or destroyed from inside onData. setHeld(false) hands over at once what piled up while
 * held.
 */
#include "PCMStreamDownloader.h"

#include "AudioDownload.h"
#include "AudioTransfer.h"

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
    if (m_transfer)
        return;
    // PCM downloads are capped at the recitation byte limit.
    m_transfer = new AudioTransfer(m_sourceURL, AudioDownload::maximumRecitationBytes, this);
    connect(m_transfer, &AudioTransfer::accepted, this, [this](qint64 length) {
        if (m_onResponse)
            m_onResponse(length);
    });
    connect(m_transfer, &AudioTransfer::readyRead, this, &PCMStreamDownloader::deliver);
    connect(m_transfer, &AudioTransfer::finished, this, [this](const std::optional<AudioStreamError> &error) {
        if (m_onCompletion)
            m_onCompletion(error);
    });
    m_transfer->start();
}

void PCMStreamDownloader::cancel()
{
    AudioTransfer::discard(m_transfer);
}

void PCMStreamDownloader::setHeld(bool held)
{
    m_held = held;
    if (!m_transfer)
        return;
    m_transfer->setHeld(held);
    // Bytes that arrived while held are handed over now, without waiting for the next readyRead.
    if (!held)
        deliver();
}

void PCMStreamDownloader::deliver()
{
    // The owner may hold, cancel or drop the download from inside onData.
    const QPointer<PCMStreamDownloader> self(this);
    while (self && m_transfer && !m_held && m_transfer->bytesAvailable() > 0) {
        // All available bytes are taken at once, and the loop checks again in case more arrived
        // during onData.
        const QByteArray data = m_transfer->read(m_transfer->bytesAvailable());
        if (!data.isEmpty() && m_onData)
            m_onData(data);
    }
}

} // namespace quorril
