/*
 * Records 16 kHz mono 16-bit audio from the default input through QAudioSource, which writes into
 * a PcmCaptureDevice whose written signal reaches receive(). Each piece updates the level and is
 * emitted again as captured. start() builds the device and the source together and discards both
 * if the source does not open. stop(), or a failure while recording, tears both down again, after
 * which isCapturing() is false.
 */
#include "QtPcmInput.h"

#include "PcmCaptureDevice.h"
#include "platform/PlatformLog.h"

#include <QAudioFormat>
#include <QMediaDevices>
#include <QPointer>
#include <QtEndian>

#include <cmath>

namespace quorril {

// Computes the RMS of the little-endian samples scaled to [-1, 1), converts it to dB and floors it
// at -160. A constant sample of 16384 has an RMS of 0.5 and gives about -6.02 dB. An odd trailing
// byte is ignored.
double pcmAveragePowerDb(const QByteArray &pcm)
{
    const qsizetype samples = pcm.size() / 2;
    if (samples == 0)
        return -160;
    double sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double s = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += s * s;
    }
    const double rms = std::sqrt(sum / double(samples));
    return rms > 0 ? std::max(-160.0, 20 * std::log10(rms)) : -160;
}

QtPcmInput::QtPcmInput(QObject *parent) : PcmInput(parent)
{
}

QtPcmInput::~QtPcmInput()
{
    stop();
}

bool QtPcmInput::start()
{
    // While already recording, a second start keeps the running source.
    if (m_source)
        return true;
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        qCWarning(lcPlatform) << "no audio input device";
        return false;
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_device = std::make_unique<PcmCaptureDevice>();
    m_device->open(QIODevice::WriteOnly);
    connect(m_device.get(), &PcmCaptureDevice::written, this, &QtPcmInput::receive);
    m_source = std::make_unique<QAudioSource>(device, format);
    m_source->start(m_device.get());
    // A source that reports an error or stops at once counts as not opened; both objects are
    // dropped so isCapturing() stays false.
    if (m_source->error() != QAudio::NoError || m_source->state() == QAudio::StoppedState) {
        qCWarning(lcPlatform).noquote() << "audio input" << device.description() << "did not open:" << m_source->error();
        m_source.reset();
        m_device.reset();
        return false;
    }
    m_powerDb = -160;
    // Only a stop that carries an error counts as a failure; a normal stop, or one after m_source
    // was already cleared, is ignored.
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state != QAudio::StoppedState || !m_source || m_source->error() == QAudio::NoError)
            return;
        qCWarning(lcPlatform) << "audio input failed while recording:" << m_source->error();
        // Not deleted here: we are inside the source's own signal.
        m_source->disconnect(this);
        m_source.release()->deleteLater();
        m_device.release()->deleteLater();
        m_powerDb = -160;
        Q_EMIT failed();
    });
    return true;
}

void QtPcmInput::stop()
{
    if (!m_source)
        return;
    // Moving the source out clears m_source first; disconnecting it before stop() keeps its
    // stateChanged from reaching the failure handler.
    auto source = std::move(m_source);
    source->disconnect(this);
    m_device->disconnect(this);
    source->stop();
    source.reset();
    m_device.reset();
    m_powerDb = -160;
}

void QtPcmInput::receive(const QByteArray &pcm)
{
    // Empty writes carry no level and are not passed on.
    if (pcm.isEmpty())
        return;
    m_powerDb = pcmAveragePowerDb(pcm);
    Q_EMIT captured(pcm);
}

} // namespace quorril
