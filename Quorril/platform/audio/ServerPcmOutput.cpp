/*
 * Plays PCM through a sound-server stream that pulls from a PcmQueueDevice kept for the whole
 * lifetime of the output. Pausing closes the stream, returns the bytes the server had not played
 * to the queue, and marks the output closed for pause, which still counts as running. play() then
 * opens the stream again. stop() drops the stream and the queued samples, and reset() reopens a
 * live stream so that the server's buffer is emptied.
 */
#include "ServerPcmOutput.h"

#include "AudioDeviceBackend.h"
#include "PcmQueueDevice.h"

namespace quorril {

ServerPcmOutput::ServerPcmOutput(int sampleRate, QObject *parent)
    : PcmOutput(parent), m_sampleRate(sampleRate), m_queue(std::make_unique<PcmQueueDevice>())
{
    // Unbuffered, so each server read goes straight to readData() and the queue's record of
    // handed-out bytes matches what the server received.
    m_queue->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

ServerPcmOutput::~ServerPcmOutput()
{
    closeSink();
}

bool ServerPcmOutput::openSink()
{
    AudioDeviceBackend *backend = AudioDeviceBackend::shared();
    if (!backend) {
        m_error = QStringLiteral("No audio output device");
        return false;
    }
    m_stream = backend->openOutput(m_sampleRate, m_volume, m_queue.get(), &m_error);
    if (!m_stream)
        return false;
    m_error.clear();
    return true;
}

void ServerPcmOutput::closeSink()
{
    m_stream.reset();
    // Any close also ends the closed-for-pause state.
    m_closedForPause = false;
}

void ServerPcmOutput::closeForPause()
{
    if (!m_stream)
        return;
    // close() returns how many handed-out bytes the server still held unplayed. They go back to
    // the queue, so they play on resume and drop out of the frame count.
    const qint64 held = m_stream->close();
    closeSink();
    m_queue->takeBack(held);
    m_closedForPause = true;
}

bool ServerPcmOutput::start()
{
    if (isRunning())
        return true;
    // Clears a stopped stream, and the closed-for-pause flag, before opening a fresh one.
    closeSink();
    return openSink();
}

void ServerPcmOutput::stop()
{
    closeSink();
    m_queue->clear();
}

bool ServerPcmOutput::isRunning() const
{
    // Paused, the device is closed but counts as running: play() opens it again.
    return m_closedForPause || (m_stream && !m_stream->isStopped());
}

void ServerPcmOutput::schedule(const QByteArray &pcm)
{
    m_queue->append(pcm.size() % 2 ? pcm.left(pcm.size() - 1) : pcm);
}

void ServerPcmOutput::play()
{
    m_queue->setPlaying(true);
    if (m_closedForPause) {
        m_closedForPause = false;
        // If the reopen fails, m_stream stays empty, so isRunning() is false afterwards.
        openSink();
    }
}

void ServerPcmOutput::pause()
{
    m_queue->setPlaying(false);
    closeForPause();
}

void ServerPcmOutput::reset()
{
    m_queue->clear();
    // A paused output has no stream, so only the queue is cleared and m_closedForPause stays set.
    if (m_stream && !m_stream->isStopped()) {
        // Reopening the output drops the samples the server still holds.
        closeSink();
        openSink();
    }
}

bool ServerPcmOutput::isPlaying() const
{
    return m_queue->playing();
}

qint64 ServerPcmOutput::queuedBytes() const
{
    return m_queue->queuedBytes();
}

std::optional<qint64> ServerPcmOutput::sampleTime() const
{
    // While closed for pause the server holds nothing, so every counted frame has been heard.
    if (m_closedForPause)
        return m_queue->framesHandedOut();
    if (!isRunning())
        return std::nullopt;
    const qint64 handedOut = m_queue->framesHandedOut();
    // What the server holds has not been heard yet.
    const qint64 held = m_stream->heldBytes() / 2;
    // For example, 72000 frames handed out with 14400 bytes held by the server gives 72000 - 7200
    // = 64800.
    return std::max<qint64>(0, handedOut - held);
}

void ServerPcmOutput::setVolume(float volume)
{
    m_volume = volume;
    if (m_stream)
        m_stream->setVolume(volume);
}

} // namespace quorril
