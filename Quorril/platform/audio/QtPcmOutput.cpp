/*
 * Plays 16-bit mono PCM through a QAudioSink that pulls from a PcmQueueDevice owned for the whole
 * lifetime of the output, so queued samples survive the sink being closed and reopened. play() and
 * pause() switch the queue between samples and silence and resume or suspend the sink. reset()
 * clears the queue and recreates a running sink. The sample clock is the queue's frame count minus
 * what the sink still buffers.
 */
#include "QtPcmOutput.h"

#include "PcmQueueDevice.h"
#include "platform/PlatformLog.h"

#include <QAudioFormat>
#include <QMediaDevices>

namespace quorril {

QtPcmOutput::QtPcmOutput(int sampleRate, QObject *parent)
    : PcmOutput(parent), m_sampleRate(sampleRate), m_queue(std::make_unique<PcmQueueDevice>())
{
    // The queue is opened once here, before any sink reads from it.
    m_queue->open(QIODevice::ReadOnly);
}

QtPcmOutput::~QtPcmOutput()
{
    closeSink();
}

bool QtPcmOutput::openSink()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_error = QStringLiteral("No audio output device");
        qCWarning(lcPlatform) << "no audio output device";
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(m_sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_sink = std::make_unique<QAudioSink>(device, format);
    // The stored volume is applied to every new sink, so a volume set while closed takes effect
    // when the sink opens.
    m_sink->setVolume(m_volume);
    m_sink->start(m_queue.get());
    // A sink that reports an error or is stopped right after start() counts as not opened, and
    // m_error explains why for errorString().
    if (m_sink->error() != QAudio::NoError || m_sink->state() == QAudio::StoppedState) {
        m_error = QStringLiteral("The audio output could not be opened");
        qCWarning(lcPlatform).noquote() << "audio output" << device.description() << "did not open:" << m_sink->error();
        m_sink.reset();
        return false;
    }
    m_error.clear();
    return true;
}

void QtPcmOutput::closeSink()
{
    if (m_sink) {
        m_sink->stop();
        m_sink.reset();
    }
}

bool QtPcmOutput::start()
{
    // A sink is opened only when none is running; a running one is kept.
    return isRunning() || openSink();
}

void QtPcmOutput::stop()
{
    closeSink();
    m_queue->clear();
}

bool QtPcmOutput::isRunning() const
{
    return m_sink && m_sink->state() != QAudio::StoppedState;
}

void QtPcmOutput::schedule(const QByteArray &pcm)
{
    // An odd trailing byte is cut so the queue always holds whole samples; 5 bytes become 4.
    m_queue->append(pcm.size() % 2 ? pcm.left(pcm.size() - 1) : pcm);
}

void QtPcmOutput::play()
{
    m_queue->setPlaying(true);
    // Only a suspended sink is resumed; a stopped one stays stopped until start().
    if (m_sink && m_sink->state() == QAudio::SuspendedState)
        m_sink->resume();
}

void QtPcmOutput::pause()
{
    // Suspending keeps what the sink already holds, so the clock stays exact.
    m_queue->setPlaying(false);
    if (m_sink && m_sink->state() != QAudio::StoppedState)
        m_sink->suspend();
}

void QtPcmOutput::reset()
{
    m_queue->clear();
    // A closed sink is left closed; clearing the queue is enough there.
    if (isRunning()) {
        // Restarting the sink drops the samples it still holds.
        closeSink();
        openSink();
    }
}

bool QtPcmOutput::isPlaying() const
{
    return m_queue->playing();
}

qint64 QtPcmOutput::queuedBytes() const
{
    return m_queue->queuedBytes();
}

std::optional<qint64> QtPcmOutput::sampleTime() const
{
    if (!isRunning())
        return std::nullopt;
    const qint64 handedOut = m_queue->framesHandedOut();
    // What the sink holds has not been heard yet.
    const qint64 held = std::max<qint64>(0, (m_sink->bufferSize() - m_sink->bytesFree()) / 2);
    // For example, 48000 frames handed out with 9600 bytes still in the sink gives 48000 - 4800 =
    // 43200; the result is clamped at 0.
    return std::max<qint64>(0, handedOut - held);
}

void QtPcmOutput::setVolume(float volume)
{
    m_volume = volume;
    if (m_sink)
        m_sink->setVolume(volume);
}

} // namespace quorril
