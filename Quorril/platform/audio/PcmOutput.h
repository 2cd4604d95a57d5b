#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace quorril {

// An output for signed 16-bit mono PCM at a fixed rate: a device that runs
// (start/stop) and a gapless queue on it that plays, pauses and resets.
// While playing with an empty queue it plays silence and its sample clock
// keeps moving, so that data scheduled later starts at once.
class PcmOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int sampleRate() const = 0;

    // Opens the device. False (with errorString()) when no output is available.
    virtual bool start() = 0;
    // Closes the device; also resets the queue.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    virtual QString errorString() const = 0;

    // Appends whole samples after those already queued.
    virtual void schedule(const QByteArray &pcm) = 0;
    // Playing after a pause may have to open the device again; when that
    // fails, isRunning() is false afterwards.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Empties the queue and restarts the sample clock at 0; the queue is stopped.
    virtual void reset() = 0;
    virtual bool isPlaying() const = 0;
    // Opens the device and plays its queue: true when it runs afterwards.
    bool startAndPlay()
    {
        if (start())
            play();
        return isRunning();
    }
    // Bytes scheduled and not yet played.
    virtual qint64 queuedBytes() const = 0;

    // Frames played since the queue last started from a reset, silence
    // included; none while the device is not running or the queue never played.
    virtual std::optional<qint64> sampleTime() const = 0;

    virtual void setVolume(float volume) = 0;
};

} // namespace quorril
