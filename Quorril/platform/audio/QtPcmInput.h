#pragma once

#include "PcmInput.h"

#include <QAudioSource>
#include <QPointer>

#include <memory>

namespace quorril {

// PcmInput on a QAudioSource (default input device, 16 kHz mono 16-bit).
class QtPcmInput final : public PcmInput {
    Q_OBJECT
public:
    using PcmInput::PcmInput;
    ~QtPcmInput() override;

    bool start() override;
    void stop() override;
    bool isCapturing() const override { return m_source != nullptr; }
    double averagePowerDb() const override { return m_powerDb; }

private:
    void readAvailable();

    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_device;
    double m_powerDb = -160;
};

// dBFS of the RMS of 16-bit samples; -160 for silence or no samples.
double pcmAveragePowerDb(const QByteArray &pcm);

} // namespace quorril
