#pragma once

#include <QByteArray>
#include <QIODevice>

#include <mutex>

namespace quorril {

// The queue the sound server pulls from: scheduled samples while playing, silence
// otherwise. Counts the frames handed out while playing (silence included).
class PcmQueueDevice final : public QIODevice {
    Q_OBJECT
public:
    using QIODevice::QIODevice;

    void append(const QByteArray &pcm);
    void setPlaying(bool playing);
    bool playing() const;
    // Empties the queue and the frame count; stops playing.
    void clear();
    qint64 queuedBytes() const;
    qint64 framesHandedOut() const;

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    mutable std::mutex m_lock;
    QByteArray m_pending;
    qsizetype m_readOffset = 0;
    bool m_playing = false;
    qint64 m_frames = 0;
};

} // namespace quorril
