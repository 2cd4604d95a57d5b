/*
 * Records from the sound server's input through AudioDeviceBackend, which writes into a
 * PcmCaptureDevice whose written signal reaches receive(). Each piece updates the level and is
 * emitted again as captured. A stream is opened on each start() and dropped on stop(). A failure
 * the backend reports while recording stops capture first and then emits failed.
 */
#include "ServerPcmInput.h"

#include "AudioDeviceBackend.h"
#include "PcmCaptureDevice.h"

#include <QtEndian>

#include <cmath>

namespace quorril {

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

ServerPcmInput::ServerPcmInput(QObject *parent) : PcmInput(parent)
{
}

ServerPcmInput::~ServerPcmInput()
{
    stop();
}

bool ServerPcmInput::start()
{
    if (m_stream)
        return true;
    AudioDeviceBackend *backend = AudioDeviceBackend::shared();
    // With no shared backend there is nothing to record from, and nothing is created.
    if (!backend)
        return false;
    m_device = std::make_unique<PcmCaptureDevice>();
    m_device->open(QIODevice::WriteOnly);
    connect(m_device.get(), &PcmCaptureDevice::written, this, &ServerPcmInput::receive);
    QString error;
    // stop() runs before failed(), so listeners already see isCapturing() as false.
    const auto failedWhileRecording = [this] {
        stop();
        Q_EMIT failed();
    };
    m_stream = backend->openInput(sampleRate, m_device.get(), failedWhileRecording, &error);
    // The device is dropped along with the failed stream so a later start() begins afresh; the
    // error text is not kept.
    if (!m_stream) {
        m_device.reset();
        return false;
    }
    m_powerDb = -160;
    return true;
}

void ServerPcmInput::stop()
{
    if (!m_stream)
        return;
    // Disconnecting first stops any bytes from reaching receive() while the stream and device are
    // torn down.
    m_device->disconnect(this);
    m_stream.reset();
    m_device.reset();
    m_powerDb = -160;
}

void ServerPcmInput::receive(const QByteArray &pcm)
{
    if (pcm.isEmpty())
        return;
    m_powerDb = pcmAveragePowerDb(pcm);
    Q_EMIT captured(pcm);
}

} // namespace quorril
