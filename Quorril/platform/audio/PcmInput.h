#pragma once

#include <QByteArray>
#include <QObject>

namespace quorril {

// Captures signed 16-bit mono PCM at 16 kHz from the default input device,
// with the average level of the most recent input in dB (for meters).
class PcmInput : public QObject {
    Q_OBJECT
public:
    static constexpr int sampleRate = 16000;
    using QObject::QObject;

    // False when no input device exists or it cannot be opened.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isCapturing() const = 0;
    // dBFS of the most recent input, -160 in silence.
    virtual double averagePowerDb() const = 0;

Q_SIGNALS:
    void captured(const QByteArray &pcm);
    // The device went away or failed while capturing; capture has stopped.
    void failed();
};

} // namespace quorril
