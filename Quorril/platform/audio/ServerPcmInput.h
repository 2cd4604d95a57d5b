#pragma once

#include "PcmInput.h"

#include <QIODevice>

#include <memory>

namespace quorril {

class AudioStream;
class PcmCaptureDevice;

// PcmInput on the sound server's default input (16 kHz mono 16-bit), opened
// through AudioDeviceBackend anew for every recording. The server writes
// into our own device, which hands each piece on at once.
class ServerPcmInput final : public PcmInput {
    Q_OBJECT
public:
    explicit ServerPcmInput(QObject *parent = nullptr);
    ~ServerPcmInput() override;

    bool start() override;
    void stop() override;
    bool isCapturing() const override { return m_stream != nullptr; }
    double averagePowerDb() const override { return m_powerDb; }

private:
    void receive(const QByteArray &pcm);

    std::unique_ptr<AudioStream> m_stream;
    std::unique_ptr<PcmCaptureDevice> m_device;
    double m_powerDb = -160;
};

// dBFS of the RMS of 16-bit samples; -160 for silence or no samples.
double pcmAveragePowerDb(const QByteArray &pcm);

} // namespace quorril
